-- Delivery of the mail outbox with retries: how often a message was tried and
-- when it may be tried next (UTC, ISO 8601; empty: at once). A delivery that is
-- under way holds the row by moving its next attempt into the future.
ALTER TABLE mail_outbox ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE mail_outbox ADD COLUMN next_attempt_at TEXT NOT NULL DEFAULT '';
CREATE INDEX mail_outbox_due ON mail_outbox(status, next_attempt_at);
