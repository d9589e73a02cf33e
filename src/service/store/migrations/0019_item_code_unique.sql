-- An item's code names it for the firm: the import finds items by it, so no two items may
-- share one. The unique index takes the place, and the name, of the plain one.
--
-- A database whose items already share codes keeps them: the migration waits (the service
-- starts and says which codes), and runs at the first start after each item has its own code.
DROP INDEX stock_items_code;
CREATE UNIQUE INDEX stock_items_code ON stock_items(code);
