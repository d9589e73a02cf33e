-- Login sessions. A token names its row; the session ends at logout (ended_ms), when the user's
-- password hash is no longer the one it was opened with (password_tag, a digest of it), and
-- after a working day without a call (last_used_ms, moved on by the calls). It is bound to the
-- computer identifier it was issued to. Times in milliseconds since 1970, UTC.
CREATE TABLE sessions (
    id {{PK}},
    user_id INTEGER NOT NULL,
    computer_id TEXT NOT NULL,
    password_tag TEXT NOT NULL,
    created_ms BIGINT NOT NULL,
    last_used_ms BIGINT NOT NULL,
    ended_ms BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX sessions_user ON sessions(user_id);
