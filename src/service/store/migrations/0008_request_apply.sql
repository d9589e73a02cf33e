-- Password-change requests applied by an operator with `korvan-service
-- apply-request`: the account the request came from (the signed-in user, else
-- the one bound to the computer; no foreign key, so a request outlives a
-- removed account and is refused then), whether the sender was signed in, and
-- when the request was applied (UTC, ISO 8601; empty: not applied).
ALTER TABLE web_requests ADD COLUMN user_id INTEGER;
ALTER TABLE web_requests ADD COLUMN from_session INTEGER NOT NULL DEFAULT 0;
ALTER TABLE web_requests ADD COLUMN applied_at TEXT NOT NULL DEFAULT '';
CREATE INDEX web_requests_status ON web_requests(status);
