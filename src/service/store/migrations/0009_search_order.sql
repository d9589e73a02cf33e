-- The stock search on PostgreSQL reads the active items' search text in item
-- order when a text matches many items: the first thousand matches are then
-- found after a few thousand entries of this index, without the heap. The
-- trigram index would first collect every match of a common word (140,000
-- for "FREN" among 1,000,000 items) before the first could be returned.
-- SQLite's trigram table yields its matches in item order already.

-- @postgres
CREATE INDEX stock_items_search_order ON stock_items (stokno) INCLUDE (search_text) WHERE active = 1;
ANALYZE stock_items;
-- @end
