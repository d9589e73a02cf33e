-- Business data: stock, baskets, orders, the account statement, media,
-- documents, shipping choices and the outgoing mail and web requests.
-- Dates are ISO text: 'YYYY-MM-DD', times 'HH:MM:SS', moments 'YYYY-MM-DDTHH:MM:SS'.

-- Key/value settings: ticker text, web base address, firm data.
CREATE TABLE settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL DEFAULT ''
);

-- Stock states shown as icons: 0 Yok, 1 Var, 2 Telefon Açınız, 3 Yolda,
-- 4 Özel Sipariş, 5 Tedarik Sürecinde.
CREATE TABLE stock_states (
    code INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
INSERT INTO stock_states(code, name) VALUES (0, 'Yok');
INSERT INTO stock_states(code, name) VALUES (1, 'Var');
INSERT INTO stock_states(code, name) VALUES (2, 'Telefon Açınız');
INSERT INTO stock_states(code, name) VALUES (3, 'Yolda');
INSERT INTO stock_states(code, name) VALUES (4, 'Özel Sipariş');
INSERT INTO stock_states(code, name) VALUES (5, 'Tedarik Sürecinde');

-- Departments of the stock (the list the catalogue offers).
CREATE TABLE departments (
    id {{PK}},
    name TEXT NOT NULL UNIQUE
);

-- Stock items. search_text is stockSearchText(code, oem1..oem4, name) of
-- textfold.h (folded, joined by " | "); whoever writes an item fills it.
CREATE TABLE stock_items (
    stokno INTEGER PRIMARY KEY,
    code TEXT NOT NULL,
    oem_no TEXT NOT NULL DEFAULT '',
    oem1 TEXT NOT NULL DEFAULT '',
    oem2 TEXT NOT NULL DEFAULT '',
    oem3 TEXT NOT NULL DEFAULT '',
    oem4 TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL,
    other_name TEXT NOT NULL DEFAULT '',
    brand TEXT NOT NULL DEFAULT '',
    car_model TEXT NOT NULL DEFAULT '',
    main_group TEXT NOT NULL DEFAULT '',
    sub_group TEXT NOT NULL DEFAULT '',
    department TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'ADET',
    list_price {{REAL}} NOT NULL DEFAULT 0,
    vat_rate {{REAL}} NOT NULL DEFAULT 20,
    currency TEXT NOT NULL DEFAULT 'TL',
    campaign INTEGER NOT NULL DEFAULT 0,
    campaign_price {{REAL}} NOT NULL DEFAULT 0,
    is_new INTEGER NOT NULL DEFAULT 0,
    state INTEGER NOT NULL DEFAULT 1,
    remaining {{REAL}} NOT NULL DEFAULT 0,
    received_orders {{REAL}} NOT NULL DEFAULT 0,
    placed_orders {{REAL}} NOT NULL DEFAULT 0,
    special_code TEXT NOT NULL DEFAULT '',
    manufacturer_code TEXT NOT NULL DEFAULT '',
    barcode TEXT NOT NULL DEFAULT '',
    barcode_no INTEGER NOT NULL DEFAULT 0,
    p_code TEXT NOT NULL DEFAULT '',
    dp_code TEXT NOT NULL DEFAULT '',
    colour TEXT NOT NULL DEFAULT '',
    item_size TEXT NOT NULL DEFAULT '',
    has_picture INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    added_on TEXT NOT NULL DEFAULT '',
    search_text TEXT NOT NULL DEFAULT ''
);
CREATE INDEX stock_items_code ON stock_items(code);
CREATE INDEX stock_items_oem_no ON stock_items(oem_no);
CREATE INDEX stock_items_oem1 ON stock_items(oem1);
CREATE INDEX stock_items_oem2 ON stock_items(oem2);
CREATE INDEX stock_items_oem3 ON stock_items(oem3);
CREATE INDEX stock_items_oem4 ON stock_items(oem4);
CREATE INDEX stock_items_barcode ON stock_items(barcode);
CREATE INDEX stock_items_new ON stock_items(is_new);
CREATE INDEX stock_items_campaign ON stock_items(campaign);

-- @sqlite
-- Trigram index over stock_items.search_text for substring search
-- (MATCH for three characters or more, LIKE '%x%' works on it as well).
CREATE VIRTUAL TABLE stock_search USING fts5(search_text, content='stock_items', content_rowid='stokno', tokenize='trigram');
CREATE TRIGGER stock_items_search_ai AFTER INSERT ON stock_items BEGIN
    INSERT INTO stock_search(rowid, search_text) VALUES (new.stokno, new.search_text);
END;
CREATE TRIGGER stock_items_search_ad AFTER DELETE ON stock_items BEGIN
    INSERT INTO stock_search(stock_search, rowid, search_text) VALUES ('delete', old.stokno, old.search_text);
END;
CREATE TRIGGER stock_items_search_au AFTER UPDATE OF search_text ON stock_items BEGIN
    INSERT INTO stock_search(stock_search, rowid, search_text) VALUES ('delete', old.stokno, old.search_text);
    INSERT INTO stock_search(rowid, search_text) VALUES (new.stokno, new.search_text);
END;
-- @end
-- @postgres
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX stock_items_search_trgm ON stock_items USING gin (search_text gin_trgm_ops);
-- @end

-- Product photos, several per item possible; seq 1 is the main one.
CREATE TABLE stock_pictures (
    id {{PK}},
    stokno INTEGER NOT NULL REFERENCES stock_items(stokno) ON DELETE CASCADE,
    seq INTEGER NOT NULL DEFAULT 1,
    content_type TEXT NOT NULL DEFAULT 'image/jpeg',
    data {{BLOB}} NOT NULL
);
CREATE UNIQUE INDEX stock_pictures_item ON stock_pictures(stokno, seq);

-- Delivery options of an order (Teslim Durumu).
CREATE TABLE delivery_options (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);

-- Cargo kinds (Kargo Türleri).
CREATE TABLE cargo_kinds (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);

-- Cargo companies per cargo kind, with the warning shown when chosen.
CREATE TABLE cargo_companies (
    id INTEGER PRIMARY KEY,
    cargo_kind_id INTEGER NOT NULL REFERENCES cargo_kinds(id),
    name TEXT NOT NULL,
    warning TEXT NOT NULL DEFAULT '',
    sort_order INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX cargo_companies_kind ON cargo_companies(cargo_kind_id);

-- Basket lines per customer (not yet ordered). Amounts are derived from
-- quantity, unit_price, the cascaded discounts and the VAT rate.
CREATE TABLE basket_lines (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    stokno INTEGER NOT NULL REFERENCES stock_items(stokno),
    barcode TEXT NOT NULL DEFAULT '',
    item_name TEXT NOT NULL DEFAULT '',
    quantity {{REAL}} NOT NULL,
    unit_price {{REAL}} NOT NULL,
    vat_rate {{REAL}} NOT NULL,
    discount1 {{REAL}} NOT NULL DEFAULT 0,
    discount2 {{REAL}} NOT NULL DEFAULT 0,
    discount3 {{REAL}} NOT NULL DEFAULT 0,
    discount4 {{REAL}} NOT NULL DEFAULT 0,
    campaign INTEGER NOT NULL DEFAULT 0,
    selected INTEGER NOT NULL DEFAULT 1,
    giver_user_id INTEGER REFERENCES users(id),
    line_date TEXT NOT NULL,
    line_time TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT 'TL',
    rate_tl {{REAL}} NOT NULL DEFAULT 1,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX basket_lines_customer ON basket_lines(carino);
CREATE INDEX basket_lines_stock ON basket_lines(stokno);

-- Basket lines removed one by one, with the reason given.
CREATE TABLE basket_deletions (
    id {{PK}},
    carino INTEGER NOT NULL,
    stokno INTEGER NOT NULL,
    quantity {{REAL}} NOT NULL DEFAULT 0,
    user_id INTEGER,
    reason TEXT NOT NULL DEFAULT '',
    deleted_at TEXT NOT NULL
);
CREATE INDEX basket_deletions_customer ON basket_deletions(carino);

-- Order states: 1 Alındı, 2 Onaylandı, 3 Görüldü, 4 Parçalı Hazırlandı,
-- 5 Hazırlandı, 6 Sevk Edildi.
CREATE TABLE order_statuses (
    code INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
INSERT INTO order_statuses(code, name) VALUES (1, 'Alındı');
INSERT INTO order_statuses(code, name) VALUES (2, 'Onaylandı');
INSERT INTO order_statuses(code, name) VALUES (3, 'Görüldü');
INSERT INTO order_statuses(code, name) VALUES (4, 'Parçalı Hazırlandı');
INSERT INTO order_statuses(code, name) VALUES (5, 'Hazırlandı');
INSERT INTO order_statuses(code, name) VALUES (6, 'Sevk Edildi');

-- Orders sent from a basket (IDNO), with the shipping choices and notes.
CREATE TABLE orders (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    order_date TEXT NOT NULL,
    order_time TEXT NOT NULL DEFAULT '',
    status INTEGER NOT NULL DEFAULT 1 REFERENCES order_statuses(code),
    delivery_id INTEGER REFERENCES delivery_options(id),
    cargo_kind_id INTEGER REFERENCES cargo_kinds(id),
    cargo_company_id INTEGER REFERENCES cargo_companies(id),
    customer_note TEXT NOT NULL DEFAULT '',
    firm_message TEXT NOT NULL DEFAULT '',
    rep_note TEXT NOT NULL DEFAULT '',
    giver_user_id INTEGER REFERENCES users(id),
    currency TEXT NOT NULL DEFAULT 'TL',
    rate_tl {{REAL}} NOT NULL DEFAULT 1
);
CREATE INDEX orders_customer ON orders(carino, order_date);
CREATE INDEX orders_status ON orders(status);
CREATE INDEX orders_date ON orders(order_date);

-- Order lines. The open balance of a line is quantity - delivered unless
-- closed is 1 (balance deleted). first_price is the price when ordered.
CREATE TABLE order_lines (
    id {{PK}},
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    carino INTEGER NOT NULL,
    line_no INTEGER NOT NULL DEFAULT 0,
    stokno INTEGER NOT NULL REFERENCES stock_items(stokno),
    barcode TEXT NOT NULL DEFAULT '',
    item_name TEXT NOT NULL DEFAULT '',
    quantity {{REAL}} NOT NULL,
    delivered {{REAL}} NOT NULL DEFAULT 0,
    unit_price {{REAL}} NOT NULL,
    first_price {{REAL}} NOT NULL DEFAULT 0,
    vat_rate {{REAL}} NOT NULL,
    discount1 {{REAL}} NOT NULL DEFAULT 0,
    discount2 {{REAL}} NOT NULL DEFAULT 0,
    discount3 {{REAL}} NOT NULL DEFAULT 0,
    discount4 {{REAL}} NOT NULL DEFAULT 0,
    campaign INTEGER NOT NULL DEFAULT 0,
    giver_user_id INTEGER REFERENCES users(id),
    line_date TEXT NOT NULL,
    line_time TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT 'TL',
    rate_tl {{REAL}} NOT NULL DEFAULT 1,
    basket_line_id INTEGER,
    note TEXT NOT NULL DEFAULT '',
    closed INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX order_lines_order ON order_lines(order_id);
CREATE INDEX order_lines_customer_stock ON order_lines(carino, stokno);
CREATE INDEX order_lines_stock ON order_lines(stokno);

-- Invoices of the firm to a customer, with their stored totals.
CREATE TABLE invoices (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    invoice_date TEXT NOT NULL,
    invoice_time TEXT NOT NULL DEFAULT '',
    kind_name TEXT NOT NULL DEFAULT 'Satış Faturası',
    doc_no TEXT NOT NULL DEFAULT '',
    rep_name TEXT NOT NULL DEFAULT '',
    due_days INTEGER NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'TL',
    waybill_no TEXT NOT NULL DEFAULT '',
    waybill_date TEXT NOT NULL DEFAULT '',
    waybill_kind TEXT NOT NULL DEFAULT '',
    order_doc_no TEXT NOT NULL DEFAULT '',
    order_date TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    total {{REAL}} NOT NULL DEFAULT 0,
    discount_total {{REAL}} NOT NULL DEFAULT 0,
    expense_total {{REAL}} NOT NULL DEFAULT 0,
    net_total {{REAL}} NOT NULL DEFAULT 0,
    vat_total {{REAL}} NOT NULL DEFAULT 0,
    grand_total {{REAL}} NOT NULL DEFAULT 0
);
CREATE INDEX invoices_customer ON invoices(carino, invoice_date);

-- Invoice lines (stock movements of an invoice).
CREATE TABLE invoice_lines (
    id {{PK}},
    invoice_id INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL DEFAULT 0,
    stokno INTEGER,
    barcode TEXT NOT NULL DEFAULT '',
    item_name TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'ADET',
    quantity {{REAL}} NOT NULL,
    unit_price {{REAL}} NOT NULL,
    amount {{REAL}} NOT NULL,
    discount1 {{REAL}} NOT NULL DEFAULT 0,
    discount2 {{REAL}} NOT NULL DEFAULT 0,
    discount3 {{REAL}} NOT NULL DEFAULT 0,
    discount4 {{REAL}} NOT NULL DEFAULT 0,
    discount_amount {{REAL}} NOT NULL DEFAULT 0,
    expense_amount {{REAL}} NOT NULL DEFAULT 0,
    vat_rate {{REAL}} NOT NULL,
    vat_amount {{REAL}} NOT NULL DEFAULT 0,
    net_unit_price {{REAL}} NOT NULL DEFAULT 0,
    net_amount {{REAL}} NOT NULL DEFAULT 0,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX invoice_lines_invoice ON invoice_lines(invoice_id);
CREATE INDEX invoice_lines_stock ON invoice_lines(stokno);

-- Collections (Tahsilat) and payments (Tediye) of a customer account.
CREATE TABLE collections (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    coll_date TEXT NOT NULL,
    coll_time TEXT NOT NULL DEFAULT '',
    kind_name TEXT NOT NULL DEFAULT 'Tahsilat',
    method TEXT NOT NULL DEFAULT 'Nakit',
    due_date TEXT NOT NULL DEFAULT '',
    amount {{REAL}} NOT NULL,
    currency TEXT NOT NULL DEFAULT 'TL',
    rate_tl {{REAL}} NOT NULL DEFAULT 1,
    doc_no TEXT NOT NULL DEFAULT '',
    ref TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT ''
);
CREATE INDEX collections_customer ON collections(carino, coll_date);

-- Virtual-POS card payments; each one is booked as a collection. The
-- receipt PDF is rendered from these fields when receipt_pdf is empty.
CREATE TABLE pos_payments (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    collection_id INTEGER REFERENCES collections(id),
    paid_at TEXT NOT NULL,
    amount {{REAL}} NOT NULL,
    currency TEXT NOT NULL DEFAULT 'TL',
    installments INTEGER NOT NULL DEFAULT 1,
    card_holder TEXT NOT NULL DEFAULT '',
    card_masked TEXT NOT NULL DEFAULT '',
    bank TEXT NOT NULL DEFAULT '',
    auth_code TEXT NOT NULL DEFAULT '',
    order_ref TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'Onaylandı',
    receipt_pdf {{BLOB}}
);
CREATE INDEX pos_payments_customer ON pos_payments(carino);
CREATE INDEX pos_payments_collection ON pos_payments(collection_id);

-- The account statement: one row per movement (BORC debit, ALACAK credit).
-- invoice_id or collection_id names the document behind the row; type_name
-- tells which ("Tahsilat"/"Tediye" a collection, "... Fatura..." an invoice).
CREATE TABLE account_movements (
    id {{PK}},
    carino INTEGER NOT NULL REFERENCES customers(carino),
    move_date TEXT NOT NULL,
    type_name TEXT NOT NULL,
    doc_no TEXT NOT NULL DEFAULT '',
    debit {{REAL}} NOT NULL DEFAULT 0,
    credit {{REAL}} NOT NULL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'TL',
    description TEXT NOT NULL DEFAULT '',
    invoice_id INTEGER REFERENCES invoices(id),
    collection_id INTEGER REFERENCES collections(id)
);
CREATE INDEX account_movements_customer ON account_movements(carino, move_date, id);
CREATE INDEX account_movements_invoice ON account_movements(invoice_id);
CREATE INDEX account_movements_collection ON account_movements(collection_id);

-- Documents the firm publishes for download (SIRANO, ACIKLAMA, DOSYAYOL).
CREATE TABLE documents (
    id {{PK}},
    description TEXT NOT NULL DEFAULT '',
    file_name TEXT NOT NULL,
    content_type TEXT NOT NULL DEFAULT 'application/octet-stream',
    data {{BLOB}} NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    added_at TEXT NOT NULL DEFAULT ''
);

-- Opening screens shown after login (SiraNo, picture, Baslik, Arama).
CREATE TABLE opening_screens (
    id {{PK}},
    sira_no INTEGER NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    action TEXT NOT NULL DEFAULT '',
    content_type TEXT NOT NULL DEFAULT 'image/jpeg',
    picture {{BLOB}} NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX opening_screens_order ON opening_screens(active, sira_no);

-- Announcements of the announcements tab, same shape as opening screens.
CREATE TABLE announcements (
    id {{PK}},
    sira_no INTEGER NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    action TEXT NOT NULL DEFAULT '',
    content_type TEXT NOT NULL DEFAULT 'image/jpeg',
    picture {{BLOB}} NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX announcements_order ON announcements(active, sira_no);

-- Named binary media: 'banner' (GIF of the header), 'logo' and the like.
CREATE TABLE media_files (
    name TEXT PRIMARY KEY,
    content_type TEXT NOT NULL,
    data {{BLOB}} NOT NULL,
    updated_at TEXT NOT NULL DEFAULT ''
);

-- Exchange rates to Turkish lira.
CREATE TABLE exchange_rates (
    currency TEXT PRIMARY KEY,
    rate_tl {{REAL}} NOT NULL,
    updated_at TEXT NOT NULL DEFAULT ''
);

-- Outgoing e-mail, sent by a background sender or read by staff.
CREATE TABLE mail_outbox (
    id {{PK}},
    created_at TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'mail',
    computer_id TEXT NOT NULL DEFAULT '',
    user_id INTEGER,
    carino INTEGER,
    to_address TEXT NOT NULL DEFAULT '',
    reply_to TEXT NOT NULL DEFAULT '',
    subject TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL DEFAULT '',
    status INTEGER NOT NULL DEFAULT 0,
    sent_at TEXT NOT NULL DEFAULT '',
    error TEXT NOT NULL DEFAULT ''
);
CREATE INDEX mail_outbox_status ON mail_outbox(status);

-- Requests from the web and the request forms: a new dealer account for an
-- unknown computer, or a password change. Passwords only as salted hashes.
CREATE TABLE web_requests (
    id {{PK}},
    created_at TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'yeni',
    computer_id TEXT NOT NULL DEFAULT '',
    carino INTEGER,
    subject TEXT NOT NULL DEFAULT '',
    firm_name TEXT NOT NULL DEFAULT '',
    address1 TEXT NOT NULL DEFAULT '',
    address2 TEXT NOT NULL DEFAULT '',
    district TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    fax TEXT NOT NULL DEFAULT '',
    tax_office TEXT NOT NULL DEFAULT '',
    tax_no TEXT NOT NULL DEFAULT '',
    contact TEXT NOT NULL DEFAULT '',
    user_name TEXT NOT NULL DEFAULT '',
    password_hash TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    cargo_depot TEXT NOT NULL DEFAULT '',
    message TEXT NOT NULL DEFAULT '',
    status INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX web_requests_computer ON web_requests(computer_id);

-- Searches made by users (what was looked for and how many rows came back).
CREATE TABLE search_log (
    id {{PK}},
    searched_at TEXT NOT NULL,
    user_id INTEGER,
    carino INTEGER,
    query_text TEXT NOT NULL DEFAULT '',
    result_count INTEGER NOT NULL DEFAULT 0
);

-- Logins and logouts.
CREATE TABLE session_log (
    id {{PK}},
    event_at TEXT NOT NULL,
    event TEXT NOT NULL,
    user_id INTEGER,
    computer_id TEXT NOT NULL DEFAULT '',
    internal_ip TEXT NOT NULL DEFAULT '',
    external_ip TEXT NOT NULL DEFAULT ''
);
