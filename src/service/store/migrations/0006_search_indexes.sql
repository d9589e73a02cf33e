-- Indexes for every branch of the stock search on PostgreSQL.
--
-- The code prefix is searched as a range of codes compared in the "C"
-- collation (byte order). The database's own collation (C.UTF-8, en_US.UTF-8,
-- ...) is not "C" as far as the planner knows, so neither a LIKE prefix nor a
-- range in that collation could use stock_items_code, and a prefix search read
-- the whole table.
-- SQLite compares text bytewise already: stock_items_code serves it.

-- @postgres
CREATE INDEX stock_items_code_c ON stock_items (code COLLATE "C");
ANALYZE stock_items;
-- @end
