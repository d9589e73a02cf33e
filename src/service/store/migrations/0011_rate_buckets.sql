-- Token buckets of the calls that send mail without a session (per computer
-- and per caller's address), kept in the database so that every service
-- process on it counts the same mail. name: the bucket's kind; last_ms: the
-- last refill, in milliseconds since 1970, UTC; granted: whether the last call
-- got a token.
CREATE TABLE rate_buckets (
    name TEXT NOT NULL,
    key TEXT NOT NULL,
    tokens {{REAL}} NOT NULL,
    last_ms BIGINT NOT NULL,
    granted INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (name, key)
);
