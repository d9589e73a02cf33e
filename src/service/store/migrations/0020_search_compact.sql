-- The stock search's trigram index on PostgreSQL holds the search text with '-', '.' and '/'
-- left out. pg_trgm takes those for breaks between words, so a code such as "FRS-012" was
-- looked up by the trigrams of two words, among them "012" and "  0" (every word that starts
-- with 0: a fifth of the items), and collecting the few items that have all of them cost 20 ms
-- and more at 5,000,000 items. Read as "FRS012" it is looked up by "rs0" and "s01", which few
-- items share. The search still compares the text itself on the rows the index yields.
-- SQLite's trigram table is left as it is.

-- @postgres
DROP INDEX stock_items_search_trgm;
CREATE INDEX stock_items_search_compact ON stock_items USING gin (translate(search_text, '-./', '') gin_trgm_ops);
ANALYZE stock_items;
-- @end
