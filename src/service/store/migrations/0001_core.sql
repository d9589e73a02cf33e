-- Representatives, customers (dealers), users and the computers bound to them.

CREATE TABLE reps (
    id {{PK}},
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT ''
);

CREATE TABLE customers (
    carino INTEGER PRIMARY KEY,
    carikod TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    rep_id INTEGER REFERENCES reps(id),
    discount1 {{REAL}} NOT NULL DEFAULT 0,
    discount2 {{REAL}} NOT NULL DEFAULT 0,
    discount3 {{REAL}} NOT NULL DEFAULT 0,
    discount4 {{REAL}} NOT NULL DEFAULT 0
);

CREATE TABLE users (
    id {{PK}},
    user_name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    user_type INTEGER NOT NULL DEFAULT 3,
    active INTEGER NOT NULL DEFAULT 1,
    required_version INTEGER NOT NULL DEFAULT 6,
    carino INTEGER NOT NULL DEFAULT 0,
    rep_id INTEGER REFERENCES reps(id),
    email TEXT NOT NULL DEFAULT ''
);

CREATE TABLE computers (
    computer_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE
);
