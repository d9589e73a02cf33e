/*
 * Builds, once, the fixed table of import kinds that the loader works from. Each kind names its
 * database table, a label, a database column, how rows get numbers, its file columns with type,
 * need, reference and note, and statements to run after loading. col and newOnly are shorthands
 * for building column specs, and makeKinds fills the list in the order shown. importKinds keeps
 * that list in a function-local static, so every caller shares one list and pointers into it stay
 * valid. findImportKind, column and keyColumns search it by exact name, and normalColumnName turns
 * a header cell into the underscore form the column names use.
 */
#include "bridge/importkinds.h"

#include "store/textfold.h"

namespace korvan::service::bridge {

using namespace Qt::StringLiterals;

namespace {

using T = ValueType;
using N = Need;
using R = Ref;

// The defaults make a plain optional text column with no reference and no note, so most entries
// give only the header name and the database column.
ColumnSpec col(const char16_t *name, const char16_t *db, T type = T::Text, N need = N::Optional,
               R ref = R::None, const char16_t *note = u"")
{
    // Brace-initialises the spec in its member order: header name, database column, type, need,
    // reference, note; any other member, such as newOnly, keeps its default.
    return {QString::fromUtf16(name), QString::fromUtf16(db), type, need, ref,
            QString::fromUtf16(note)};
}

// Takes the spec by value and returns the flagged copy; in this table only the customers' cari_no
// column is wrapped this way.
ColumnSpec newOnly(ColumnSpec c)
{
    // Only this flag differs from what col built; every other member is kept from the spec passed
    // in.
    c.newOnly = true;
    return c;
}

// The statement lines of an invoice or a collection point at it by its document number.
const QString kLinkInvoices =
    u"UPDATE account_movements SET invoice_id = (SELECT i.id FROM invoices i WHERE i.doc_no = "
    "account_movements.doc_no AND i.carino = account_movements.carino) WHERE invoice_id IS NULL "
    "AND collection_id IS NULL AND doc_no <> '' AND EXISTS (SELECT 1 FROM invoices i WHERE "
    "i.doc_no = account_movements.doc_no AND i.carino = account_movements.carino)"_s;
// Like kLinkInvoices, it touches only rows with neither link and a non-empty doc_no. The EXISTS
// clause limits the update to rows where a collection of the same carino has that doc_no. Rows
// with no match keep a NULL collection_id, and a row an invoice already claimed is skipped.
const QString kLinkCollections =
    u"UPDATE account_movements SET collection_id = (SELECT c.id FROM collections c WHERE "
    "c.doc_no = account_movements.doc_no AND c.carino = account_movements.carino) WHERE "
    "invoice_id IS NULL AND collection_id IS NULL AND doc_no <> '' AND EXISTS (SELECT 1 FROM "
    "collections c WHERE c.doc_no = account_movements.doc_no AND c.carino = "
    "account_movements.carino)"_s;

// Each entry gives, in order: the kind's name as findImportKind matches it, the table, a Turkish
// label, a database column name, the row numbering, the column specs, a flag, the derived values,
// a list of fixed assignments and the statements run after loading. The order of append calls is
// the order importKinds returns.
QList<ImportKind> makeKinds()
{
    QList<ImportKind> k;

    // clang-format off
    k.append({u"items"_s, u"stock_items"_s, u"Stok kartları"_s, u"stokno"_s, RowNumbering::NextMax, {
        col(u"stok_kodu", u"code", T::Text, N::Key, R::None, u"the item's code, its key"),
        col(u"stok_adi", u"name", T::Text, N::New),
        col(u"diger_adi", u"other_name"),
        col(u"marka", u"brand"),
        col(u"model", u"car_model", T::Text, N::Optional, R::None, u"the vehicle model"),
        col(u"oem_no", u"oem_no", T::Text, N::Optional, R::None, u"the OEM number shown"),
        col(u"oem1", u"oem1", T::Text, N::Optional, R::None, u"OEM numbers searched"),
        col(u"oem2", u"oem2"),
        col(u"oem3", u"oem3"),
        col(u"oem4", u"oem4"),
        col(u"ana_grup", u"main_group"),
        col(u"alt_grup", u"sub_group"),
        col(u"departman", u"department"),
        col(u"birim", u"unit", T::Text, N::Optional, R::None, u"ADET when new"),
        col(u"liste_fiyati", u"list_price", T::Real),
        col(u"kdv_orani", u"vat_rate", T::Real, N::Optional, R::None, u"percent; 20 when new"),
        col(u"doviz", u"currency", T::Text, N::Optional, R::None, u"TL when new"),
        col(u"kampanya", u"campaign", T::Flag),
        col(u"kampanya_fiyati", u"campaign_price", T::Real),
        col(u"yeni", u"is_new", T::Flag),
        col(u"stok_durumu", u"state", T::Integer, N::Optional, R::StockState, u"a stock state code; 1 when new"),
        col(u"kalan", u"remaining", T::Real, N::Optional, R::None, u"quantity in stock"),
        col(u"alinan_siparis", u"received_orders", T::Real),
        col(u"verilen_siparis", u"placed_orders", T::Real),
        col(u"ozel_kod", u"special_code"),
        col(u"uretici_kodu", u"manufacturer_code"),
        col(u"barkod", u"barcode"),
        col(u"p_kodu", u"p_code"),
        col(u"dp_kodu", u"dp_code"),
        col(u"renk", u"colour"),
        col(u"ebat", u"item_size"),
        col(u"aktif", u"active", T::Flag, N::Optional, R::None, u"1 when new"),
        col(u"eklenme_tarihi", u"added_on", T::Date, N::Optional, R::None, u"today when new"),
    }, false, Derived::SearchText, {}, {}});

    // Keyed by its integer code with RowNumbering::Key; the items' stok_durumu column refers to
    // these rows through R::StockState.
    k.append({u"stock-states"_s, u"stock_states"_s, u"Stok durumları"_s, u"code"_s, RowNumbering::Key, {
        col(u"kod", u"code", T::Integer, N::Key),
        col(u"ad", u"name", T::Text, N::New),
    }, false, Derived::None, {}, {}});

    // The name is both the only column and the key, while the row number comes from
    // RowNumbering::Auto.
    k.append({u"departments"_s, u"departments"_s, u"Departmanlar"_s, u"id"_s, RowNumbering::Auto, {
        col(u"ad", u"name", T::Text, N::Key),
    }, false, Derived::None, {}, {}});

    // The firm's number is the key and the id itself. The after-load statement uses PostgreSQL's
    // pg_get_serial_sequence and setval to move the reps.id sequence past the loaded numbers. With
    // is_called false, the next value drawn is MAX(id)+1: a highest id of 42 gives 43. COALESCE
    // makes an empty table start at 1.
    k.append({u"representatives"_s, u"reps"_s, u"Satış temsilcileri"_s, u"id"_s, RowNumbering::Key, {
        col(u"temsilci_no", u"id", T::Integer, N::Key, R::None, u"the firm's number of the representative"),
        col(u"ad", u"name", T::Text, N::New),
        col(u"telefon", u"phone"),
        col(u"eposta", u"email"),
        col(u"aktif", u"active", T::Flag),
    }, false, Derived::None, {}, {
        u"@postgres SELECT setval(pg_get_serial_sequence('reps', 'id'), COALESCE((SELECT MAX(id) FROM reps), 0) + 1, false)"_s}});

    // Keyed by the account code cari_kod, while carino is numbered with NextMax. cari_no is marked
    // newOnly and its note says an empty value takes the next free number.
    k.append({u"customers"_s, u"customers"_s, u"Cari hesaplar (bayiler)"_s, u"carino"_s, RowNumbering::NextMax, {
        col(u"cari_kod", u"carikod", T::Text, N::Key, R::None, u"the account code, its key"),
        newOnly(col(u"cari_no", u"carino", T::Integer, N::Optional, R::None,
                    u"the service's number for a new account (kept when data moves between databases); empty: the next free one")),
        col(u"unvan", u"name", T::Text, N::New),
        col(u"temsilci_no", u"rep_id", T::Integer, N::Optional, R::Rep, u"empty: none"),
        col(u"iskonto1", u"discount1", T::Real, N::Optional, R::None, u"percent, applied one after the other"),
        col(u"iskonto2", u"discount2", T::Real),
        col(u"iskonto3", u"discount3", T::Real),
        col(u"iskonto4", u"discount4", T::Real),
        col(u"yetkili", u"contact"),
        col(u"adres1", u"address1"),
        col(u"adres2", u"address2"),
        col(u"ilce", u"district"),
        col(u"il", u"city"),
        col(u"ulke", u"country"),
        col(u"telefon1", u"phone1"),
        col(u"telefon2", u"phone2"),
        col(u"faks1", u"fax1"),
        col(u"faks2", u"fax2"),
        col(u"gsm", u"gsm"),
        col(u"eposta", u"email"),
        col(u"eposta2", u"email2"),
        col(u"vergi_dairesi", u"tax_office"),
        col(u"vergi_no", u"tax_no"),
        col(u"ozel_kod", u"special_code"),
        col(u"ana_grup", u"main_group"),
        col(u"alt_grup", u"sub_group"),
        col(u"kod1", u"kod1"),
        col(u"kod2", u"kod2"),
        col(u"kod3", u"kod3"),
        col(u"kod4", u"kod4"),
        col(u"kod5", u"kod5"),
        col(u"vade_gun", u"due_days", T::Integer, N::Optional, R::None, u"days of credit"),
        col(u"sube", u"branch"),
        col(u"aktif", u"active", T::Flag),
    }, false, Derived::None, {}, {}});

    // The only kind with a fixed-assignment entry, "password_hash=". Its cari_kod column is a text
    // value written to carino and checked through R::Customer.
    k.append({u"users"_s, u"users"_s, u"Kullanıcılar"_s, u"id"_s, RowNumbering::Auto, {
        col(u"kullanici", u"user_name", T::Text, N::Key),
        col(u"sifre_ozeti", u"password_hash", T::PasswordHash, N::Optional, R::None,
            u"a hash in the service's own format; without it a new user has no password"),
        col(u"tip", u"user_type", T::Integer, N::Optional, R::None, u"0, 3, 4 dealer; 1, 2 representative"),
        col(u"aktif", u"active", T::Flag),
        col(u"gerekli_surum", u"required_version", T::Integer),
        col(u"cari_kod", u"carino", T::Text, N::Optional, R::Customer, u"a dealer's account"),
        col(u"temsilci_no", u"rep_id", T::Integer, N::Optional, R::Rep, u"a representative's number"),
        col(u"eposta", u"email"),
        col(u"ad_soyad", u"full_name"),
    }, false, Derived::None, {u"password_hash="_s}, {}});

    // The computer identifier is the key, and the bound user is needed for new rows and checked
    // through R::User.
    k.append({u"computers"_s, u"computers"_s, u"Bilgisayarlar"_s, u"computer_id"_s, RowNumbering::Key, {
        col(u"bilgisayar", u"computer_id", T::Text, N::Key, R::None, u"the computer's identifier"),
        col(u"kullanici", u"user_id", T::Text, N::New, R::User, u"the user it is bound to"),
        col(u"baglanma_zamani", u"bound_at", T::Moment),
    }, false, Derived::None, {}, {}});

    // Delivery options, cargo kinds and cargo companies all key on their own integer "no" written
    // straight into id.
    k.append({u"delivery-options"_s, u"delivery_options"_s, u"Teslim şekilleri"_s, u"id"_s, RowNumbering::Key, {
        col(u"no", u"id", T::Integer, N::Key),
        col(u"ad", u"name", T::Text, N::New),
        col(u"sira", u"sort_order", T::Integer),
    }, false, Derived::None, {}, {}});

    // Cargo companies refer to these ids through their kargo_turu column and R::CargoKind.
    k.append({u"cargo-kinds"_s, u"cargo_kinds"_s, u"Kargo türleri"_s, u"id"_s, RowNumbering::Key, {
        col(u"no", u"id", T::Integer, N::Key),
        col(u"ad", u"name", T::Text, N::New),
        col(u"sira", u"sort_order", T::Integer),
    }, false, Derived::None, {}, {}});

    // A new company must name an existing cargo kind, since kargo_turu is N::New with
    // R::CargoKind.
    k.append({u"cargo-companies"_s, u"cargo_companies"_s, u"Kargo firmaları"_s, u"id"_s, RowNumbering::Key, {
        col(u"no", u"id", T::Integer, N::Key),
        col(u"kargo_turu", u"cargo_kind_id", T::Integer, N::New, R::CargoKind),
        col(u"ad", u"name", T::Text, N::New),
        col(u"uyari", u"warning", T::Text, N::Optional, R::None, u"shown when it is chosen"),
        col(u"sira", u"sort_order", T::Integer),
        col(u"aktif", u"active", T::Flag),
    }, false, Derived::None, {}, {}});

    // One row per currency code, which is the key.
    k.append({u"exchange-rates"_s, u"exchange_rates"_s, u"Döviz kurları"_s, u"currency"_s, RowNumbering::Key, {
        col(u"doviz", u"currency", T::Text, N::Key),
        col(u"kur", u"rate_tl", T::Real, N::New, R::None, u"Turkish lira for one unit"),
        col(u"guncelleme", u"updated_at", T::Moment),
    }, false, Derived::None, {}, {}});

    // The key is the document number alone. After loading, kLinkInvoices links statement rows that
    // were loaded earlier and share doc_no and carino with an invoice.
    k.append({u"invoices"_s, u"invoices"_s, u"Faturalar"_s, u"id"_s, RowNumbering::Auto, {
        col(u"belge_no", u"doc_no", T::Text, N::Key, R::None, u"the invoice's number, its key"),
        col(u"cari_kod", u"carino", T::Text, N::New, R::Customer),
        col(u"tarih", u"invoice_date", T::Date, N::New),
        col(u"saat", u"invoice_time", T::Time),
        col(u"tur", u"kind_name", T::Text, N::Optional, R::None, u"Satış Faturası when new"),
        col(u"temsilci", u"rep_name"),
        col(u"vade_gun", u"due_days", T::Integer),
        col(u"doviz", u"currency"),
        col(u"irsaliye_no", u"waybill_no"),
        col(u"irsaliye_tarihi", u"waybill_date", T::Date),
        col(u"irsaliye_turu", u"waybill_kind"),
        col(u"siparis_belge_no", u"order_doc_no"),
        col(u"siparis_tarihi", u"order_date", T::Date),
        col(u"aciklama", u"description"),
        col(u"toplam", u"total", T::Real),
        col(u"iskonto_toplami", u"discount_total", T::Real),
        col(u"masraf_toplami", u"expense_total", T::Real),
        col(u"net_toplam", u"net_total", T::Real),
        col(u"kdv_toplami", u"vat_total", T::Real),
        col(u"genel_toplam", u"grand_total", T::Real),
    }, false, Derived::None, {}, {kLinkInvoices}});

    // The key is the pair of invoice number and line number. belge_no is written to invoice_id
    // through R::Invoice, and an empty stok_kodu is allowed for a line without an item.
    k.append({u"invoice-lines"_s, u"invoice_lines"_s, u"Fatura satırları"_s, u"id"_s, RowNumbering::Auto, {
        col(u"belge_no", u"invoice_id", T::Text, N::Key, R::Invoice, u"the invoice's number"),
        col(u"satir_no", u"line_no", T::Integer, N::Key),
        col(u"stok_kodu", u"stokno", T::Text, N::Optional, R::Item, u"empty: a line without an item"),
        col(u"barkod", u"barcode"),
        col(u"stok_adi", u"item_name"),
        col(u"birim", u"unit"),
        col(u"miktar", u"quantity", T::Real, N::New),
        col(u"birim_fiyat", u"unit_price", T::Real, N::New),
        col(u"tutar", u"amount", T::Real, N::New),
        col(u"iskonto1", u"discount1", T::Real),
        col(u"iskonto2", u"discount2", T::Real),
        col(u"iskonto3", u"discount3", T::Real),
        col(u"iskonto4", u"discount4", T::Real),
        col(u"iskonto_tutari", u"discount_amount", T::Real),
        col(u"masraf_tutari", u"expense_amount", T::Real),
        col(u"kdv_orani", u"vat_rate", T::Real, N::New),
        col(u"kdv_tutari", u"vat_amount", T::Real),
        col(u"net_birim_fiyat", u"net_unit_price", T::Real),
        col(u"net_tutar", u"net_amount", T::Real),
        col(u"aciklama", u"note"),
    }, false, Derived::None, {}, {}});

    // The key is the receipt number alone. After loading, kLinkCollections links earlier statement
    // rows to these collections by doc_no and carino.
    k.append({u"collections"_s, u"collections"_s, u"Tahsilatlar ve tediyeler"_s, u"id"_s, RowNumbering::Auto, {
        col(u"belge_no", u"doc_no", T::Text, N::Key, R::None, u"the receipt's number, its key"),
        col(u"cari_kod", u"carino", T::Text, N::New, R::Customer),
        col(u"tarih", u"coll_date", T::Date, N::New),
        col(u"saat", u"coll_time", T::Time),
        col(u"tur", u"kind_name", T::Text, N::Optional, R::None, u"Tahsilat or Tediye; Tahsilat when new"),
        col(u"odeme_sekli", u"method", T::Text, N::Optional, R::None, u"Nakit, Havale/EFT, Çek, Senet, Kredi Kartı"),
        col(u"vade_tarihi", u"due_date", T::Date),
        col(u"tutar", u"amount", T::Real, N::New),
        col(u"doviz", u"currency"),
        col(u"kur", u"rate_tl", T::Real),
        col(u"referans", u"ref"),
        col(u"aciklama", u"description"),
    }, false, Derived::None, {}, {kLinkCollections}});

    // The key has three columns: account, document number and date. Both link statements run after
    // loading, invoices first, so a row whose doc_no matches both an invoice and a collection of
    // its account gets the invoice.
    k.append({u"statement"_s, u"account_movements"_s, u"Cari hesap hareketleri (ekstre)"_s, u"id"_s, RowNumbering::Auto, {
        col(u"cari_kod", u"carino", T::Text, N::Key, R::Customer),
        col(u"belge_no", u"doc_no", T::Text, N::Key),
        col(u"tarih", u"move_date", T::Date, N::Key),
        col(u"tur", u"type_name", T::Text, N::New, R::None, u"e.g. Satış Faturası, Tahsilat, Devir"),
        col(u"borc", u"debit", T::Real),
        col(u"alacak", u"credit", T::Real),
        col(u"doviz", u"currency"),
        col(u"aciklama", u"description"),
    }, false, Derived::None, {}, {kLinkInvoices, kLinkCollections}});

    // One of only two kinds, with order-lines, whose flag is true. The key is the service's own
    // order number written into id, and status is checked through R::OrderStatus.
    k.append({u"order-status"_s, u"orders"_s, u"Siparişlerin durumu"_s, u"id"_s, RowNumbering::Key, {
        col(u"siparis_no", u"id", T::Integer, N::Key, R::None, u"the service's order number"),
        col(u"durum", u"status", T::Integer, N::Optional, R::OrderStatus, u"1 Alındı … 6 Sevk Edildi"),
        col(u"firma_mesaji", u"firm_message"),
    }, true, Derived::None, {}, {}});

    // Keyed by the order number and line number; kapali and teslim_edilen are the only values it
    // carries.
    k.append({u"order-lines"_s, u"order_lines"_s, u"Sipariş satırlarının teslimi"_s, u"id"_s, RowNumbering::Auto, {
        col(u"siparis_no", u"order_id", T::Integer, N::Key, R::None, u"the service's order number"),
        col(u"satir_no", u"line_no", T::Integer, N::Key),
        col(u"teslim_edilen", u"delivered", T::Real, N::Optional, R::None, u"quantity delivered so far"),
        col(u"kapali", u"closed", T::Flag, N::Optional, R::None, u"1: the open balance is dropped"),
    }, true, Derived::None, {}, {}});

    // Keyed by item and sequence. The after-load statement only sets has_picture from 0 to 1 for
    // items that have a picture row, and never clears it.
    k.append({u"pictures"_s, u"stock_pictures"_s, u"Stok resimleri"_s, u"id"_s, RowNumbering::Auto, {
        col(u"stok_kodu", u"stokno", T::Text, N::Key, R::Item),
        col(u"sira", u"seq", T::Integer, N::Key, R::None, u"1 is the main picture"),
        col(u"dosya", u"data", T::File, N::New, R::None, u"a JPEG, PNG or GIF in the files folder"),
        col(u"icerik_turu", u"content_type", T::Text, N::Optional, R::None, u"empty: from the file's name"),
    }, false, Derived::None, {}, {
        u"UPDATE stock_items SET has_picture = 1 WHERE has_picture = 0 AND stokno IN (SELECT stokno FROM stock_pictures)"_s}});

    // Keyed by the download file name; the file's bytes come from a File column, which the loader
    // looks up in the files folder.
    k.append({u"documents"_s, u"documents"_s, u"Belgeler"_s, u"id"_s, RowNumbering::Auto, {
        col(u"dosya_adi", u"file_name", T::Text, N::Key, R::None, u"the name dealers download it by"),
        col(u"aciklama", u"description"),
        col(u"dosya", u"data", T::File, N::New, R::None, u"the file in the files folder"),
        col(u"icerik_turu", u"content_type", T::Text, N::Optional, R::None, u"empty: from the file's name"),
        col(u"sira", u"sort_order", T::Integer),
        col(u"aktif", u"active", T::Flag),
        col(u"eklenme_zamani", u"added_at", T::Moment),
    }, false, Derived::None, {}, {}});

    // Announcements and opening-screens have identical column lists and differ only in name, table
    // and label.
    k.append({u"announcements"_s, u"announcements"_s, u"Duyurular"_s, u"id"_s, RowNumbering::Auto, {
        col(u"sira_no", u"sira_no", T::Integer, N::Key),
        col(u"baslik", u"title"),
        col(u"arama", u"action", T::Text, N::Optional, R::None, u"what a click searches for"),
        col(u"resim", u"picture", T::File, N::New, R::None, u"the picture in the files folder"),
        col(u"icerik_turu", u"content_type", T::Text, N::Optional, R::None, u"empty: from the file's name"),
        col(u"aktif", u"active", T::Flag),
    }, false, Derived::None, {}, {}});

    k.append({u"opening-screens"_s, u"opening_screens"_s, u"Açılış ekranları"_s, u"id"_s, RowNumbering::Auto, {
        col(u"sira_no", u"sira_no", T::Integer, N::Key),
        col(u"baslik", u"title"),
        col(u"arama", u"action", T::Text, N::Optional, R::None, u"what a click searches for"),
        col(u"resim", u"picture", T::File, N::New, R::None, u"the picture in the files folder"),
        col(u"icerik_turu", u"content_type", T::Text, N::Optional, R::None, u"empty: from the file's name"),
        col(u"aktif", u"active", T::Flag),
    }, false, Derived::None, {}, {}});
    // clang-format on
    return k;
}

} // namespace

// Goes by the database column, not the header name. Items, representatives, customers, users,
// cargo companies, documents, announcements and opening screens answer true.
bool ImportKind::hasActive() const
{
    for (const ColumnSpec &c : columns)
        if (c.dbColumn == u"active"_s)
            return true;
    return false;
}

// Matches the header name exactly and case-sensitively, returning a pointer into this kind's own
// list, or nullptr for an unknown name.
const ColumnSpec *ImportKind::column(const QString &name) const
{
    for (const ColumnSpec &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

// Returns the key columns in their declared order; the statement kind gives three: cari_kod,
// belge_no, tarih.
QList<const ColumnSpec *> ImportKind::keyColumns() const
{
    QList<const ColumnSpec *> keys;
    for (const ColumnSpec &c : columns)
        if (c.need == Need::Key)
            keys.append(&c);
    return keys;
}

// The static is built on the first call, and C++ makes that first initialisation run once even
// under concurrent callers. Later calls return the same list, so pointers taken from it never
// dangle.
const QList<ImportKind> &importKinds()
{
    static const QList<ImportKind> kinds = makeKinds();
    return kinds;
}

// Linear search by the kind's name, for example "invoice-lines"; it returns nullptr for any name
// not in the table.
const ImportKind *findImportKind(const QString &name)
{
    for (const ImportKind &k : importKinds())
        if (k.name == name)
            return &k;
    return nullptr;
}

// Folds the header with foldSearchText, lower-cases it, then turns each space, hyphen and dot into
// an underscore. For a header whose folding leaves ASCII letters as they are, "Stok-Kodu" becomes
// "stok_kodu" and "Vade Gun" becomes "vade_gun".
QString normalColumnName(const QString &header)
{
    QString s = foldSearchText(header).toLower();
    for (QChar &c : s)
        if (c == u' ' || c == u'-' || c == u'.')
            c = u'_';
    return s;
}

} // namespace korvan::service::bridge
