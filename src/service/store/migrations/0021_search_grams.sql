-- A second index for the stock search on PostgreSQL, for the words with a digit in them (codes
-- and OEM numbers): every four characters running in such a word of the search text (with '-',
-- '.' and '/' left out, as in stock_items_search_compact). A digit trigram such as "044" is
-- shared by some 85,000 of 5,000,000 items, and intersecting three such lists cost 8 ms for
-- "04465" alone; its four-character pieces are shared by about 7,000 each. The search asks this
-- index for its words of four characters or more that have a digit, the trigram index for the
-- others, and still compares the words on the rows they yield.
-- The pieces are kept as their hashes: whole numbers are compared and stored more cheaply than
-- texts, and two pieces sharing a hash only bring a row more to compare. With the words
-- without a digit left out, keeping this index costs an import less than keeping the trigram
-- index does.
-- SQLite keeps its trigram table.

-- @postgres
CREATE OR REPLACE FUNCTION stock_grams(t text) RETURNS integer[]
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
SELECT ARRAY(SELECT hashtext(substr(w[1], i, 4))
    FROM regexp_matches(translate(t, '-./', ''), '[^ ]*[0-9][^ ]*', 'g') AS w,
        generate_series(1, length(w[1]) - 3) AS i) $$;
CREATE INDEX stock_items_search_grams ON stock_items USING gin (stock_grams(search_text)) WHERE active = 1;
ANALYZE stock_items;
-- @end
