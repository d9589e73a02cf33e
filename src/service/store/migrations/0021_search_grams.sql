-- A second index for the stock search on PostgreSQL: every four characters running in the
-- search text (with '-', '.' and '/' left out, as in stock_items_search_compact, and none
-- across a blank). The search asks it for the words of four characters or
-- more, and the trigram index only for words of three. A digit trigram such as "044" is shared
-- by some 85,000 of 5,000,000 items, and intersecting three such lists cost 8 ms for "04465"
-- alone; its four-character pieces are shared by about 7,000 each. The search still compares
-- the words on the rows the index yields.
-- SQLite keeps its trigram table.

-- @postgres
CREATE OR REPLACE FUNCTION stock_grams(t text) RETURNS text[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT g FROM (SELECT substr(c, i, 4) AS g
    FROM translate(t, '-./', '') AS c, generate_series(1, length(c) - 3) AS i) x
    WHERE position(' ' IN g) = 0) $$;
CREATE INDEX stock_items_search_grams ON stock_items USING gin (stock_grams(search_text)) WHERE active = 1;
ANALYZE stock_items;
-- @end
