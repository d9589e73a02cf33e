-- Addresses from which an account has logged in successfully of late. Failures from elsewhere
-- brake the account for other unfamiliar addresses only, never for these.
CREATE TABLE login_familiar (
    user_id INTEGER NOT NULL,
    address TEXT NOT NULL,
    last_ok_ms BIGINT NOT NULL,
    PRIMARY KEY (user_id, address)
);
