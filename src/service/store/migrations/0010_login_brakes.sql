-- Brakes on failed logins, kept in the database so that every service process
-- on it brakes alike (behind HAProxy a guesser's attempts are spread over all
-- of them). One row per account ('account', its user id) and per caller's
-- address ('address'); times in milliseconds since 1970, UTC.
CREATE TABLE login_brakes (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    failures INTEGER NOT NULL DEFAULT 0,
    last_failure_ms BIGINT NOT NULL DEFAULT 0,
    blocked_until_ms BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (kind, key)
);
