-- Exports to the firm's accounting system, each file exactly once. A batch is
-- recorded with its file name and claims its rows before the file is written;
-- finished_at is set only after the file is whole on disk under that name.
-- A batch left unfinished by a crash is written again under the same name.
CREATE TABLE export_batches (
    id {{PK}},
    kind TEXT NOT NULL,
    file_name TEXT NOT NULL DEFAULT '',
    file_format TEXT NOT NULL DEFAULT 'csv',
    created_at TEXT NOT NULL,
    finished_at TEXT NOT NULL DEFAULT '',
    row_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX export_batches_open ON export_batches(kind, finished_at);

-- The batch each row went out in; NULL: not exported yet.
ALTER TABLE orders ADD COLUMN export_batch INTEGER;
CREATE INDEX orders_export ON orders(export_batch);
ALTER TABLE web_requests ADD COLUMN export_batch INTEGER;
CREATE INDEX web_requests_export ON web_requests(export_batch);
ALTER TABLE pos_payments ADD COLUMN export_batch INTEGER;
CREATE INDEX pos_payments_export ON pos_payments(export_batch);
