-- Representatives, customers (dealers), users and the computers bound to them.

-- Sales representatives of the firm.
CREATE TABLE reps (
    id {{PK}},
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
);

-- Customer accounts (dealers) with their master data and four cascaded
-- discount rates in percent, applied one after the other to the list price.
CREATE TABLE customers (
    carino INTEGER PRIMARY KEY,
    carikod TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    rep_id INTEGER REFERENCES reps(id),
    discount1 {{REAL}} NOT NULL DEFAULT 0,
    discount2 {{REAL}} NOT NULL DEFAULT 0,
    discount3 {{REAL}} NOT NULL DEFAULT 0,
    discount4 {{REAL}} NOT NULL DEFAULT 0,
    contact TEXT NOT NULL DEFAULT '',
    address1 TEXT NOT NULL DEFAULT '',
    address2 TEXT NOT NULL DEFAULT '',
    district TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    country TEXT NOT NULL DEFAULT 'TÜRKİYE',
    phone1 TEXT NOT NULL DEFAULT '',
    phone2 TEXT NOT NULL DEFAULT '',
    fax1 TEXT NOT NULL DEFAULT '',
    fax2 TEXT NOT NULL DEFAULT '',
    gsm TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    email2 TEXT NOT NULL DEFAULT '',
    tax_office TEXT NOT NULL DEFAULT '',
    tax_no TEXT NOT NULL DEFAULT '',
    special_code TEXT NOT NULL DEFAULT '',
    main_group TEXT NOT NULL DEFAULT '',
    sub_group TEXT NOT NULL DEFAULT '',
    kod1 TEXT NOT NULL DEFAULT '',
    kod2 TEXT NOT NULL DEFAULT '',
    kod3 TEXT NOT NULL DEFAULT '',
    kod4 TEXT NOT NULL DEFAULT '',
    kod5 TEXT NOT NULL DEFAULT '',
    due_days INTEGER NOT NULL DEFAULT 0,
    branch TEXT NOT NULL DEFAULT 'MERKEZ',
    active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX customers_rep ON customers(rep_id);
CREATE INDEX customers_name ON customers(name);

-- Login accounts. Types 0, 3 and 4 are dealer users working for carino;
-- types 1 and 2 are representatives working for the customers of rep_id.
CREATE TABLE users (
    id {{PK}},
    user_name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    user_type INTEGER NOT NULL DEFAULT 3,
    active INTEGER NOT NULL DEFAULT 1,
    required_version INTEGER NOT NULL DEFAULT 6,
    carino INTEGER NOT NULL DEFAULT 0,
    rep_id INTEGER REFERENCES reps(id),
    email TEXT NOT NULL DEFAULT '',
    full_name TEXT NOT NULL DEFAULT ''
);
CREATE INDEX users_carino ON users(carino);
CREATE INDEX users_rep ON users(rep_id);

-- Computer identifiers and the user account each one is bound to.
CREATE TABLE computers (
    computer_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    bound_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX computers_user ON computers(user_id);
