/*
 * Exercises the wire layer end to end: record classes sent through JSON text and read back, tables
 * handled by both the general JSON reader and the direct text writer and reader, frames fed to
 * FrameDecoder in arbitrary chunks, zlib-packed payloads, day-count dates, request and response
 * messages, and the method catalogue. The helpers mutated and roundTrip handle every record class
 * the same way: fill each field with a non-default value, write it, read it back and compare.
 * Several cases run the direct text reader against the general one and require identical tables.
 * Anything the direct reader refuses must be left to the general reader.
 */
#include "catalogue.h"
#include "frame.h"
#include "message.h"
#include "records.h"
#include "table.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

using namespace korvan::wire;
using namespace Qt::StringLiterals;

class TestWire : public QObject
{
    Q_OBJECT

    // Gives every field a distinct non-default value of its own JSON kind.
    static QJsonObject mutated(const Record &r)
    {
        // Starting from the record's own fieldsToJson keeps exactly its keys and their JSON kinds,
        // so fieldsFromJson later accepts every value.
        QJsonObject f = r.fieldsToJson();
        int i = 1;
        for (auto it = f.begin(); it != f.end(); ++it, ++i) {
            if (it->isString())
                *it = u"değer-%1 çğıöşü"_s.arg(i);
            else if (it->isBool())
                *it = true;
            else
                *it = i * 3;
        }
        return f;
    }

    // Fills an R from mutated(), writes it as JSON text with id 7, parses it, and requires the
    // type name, the id, the fields and a Kopyala copy to all match the original.
    template <class R> void roundTrip()
    {
        R original;
        original.fieldsFromJson(mutated(R()));
        // Without this guard, a mutation that changed nothing would let every later equality pass
        // trivially.
        QVERIFY(!(original == R()));
        // Going through text rather than a QJsonObject checks that the Turkish letters and numbers
        // survive serialisation and parsing.
        const QByteArray text = QJsonDocument(original.toJson(7)).toJson();
        const QJsonObject back = QJsonDocument::fromJson(text).object();
        QCOMPARE(back.value(u"type"_s).toString(), R::staticTypeName());
        QCOMPARE(back.value(u"id"_s).toInt(), 7);
        R copy;
        QVERIFY(copy.fromJson(back));
        QVERIFY(copy == original);
        R viaKopyala;
        viaKopyala.Kopyala(original);
        QVERIFY(viaKopyala == original);
        // Field names on the wire are the declared names, in declaration order.
        QCOMPARE(back.value(u"fields"_s).toObject().keys().size(), R::fieldNames().size());
        for (const QString &n : R::fieldNames())
            QVERIFY2(back.value(u"fields"_s).toObject().contains(n), qPrintable(n));
    }

private slots:
    void recordsRoundTrip()
    {
        roundTrip<TSonucBilgisi>();
        roundTrip<TSiparisDipAyrinti>();
        roundTrip<TTusSonuclari>();
        roundTrip<TMobilStok>();
        roundTrip<TMobilSepet>();
        roundTrip<TMobilCariBilgisi>();
        roundTrip<TAcilisEkran>();
    }

    // Defaults such as MusteriTipi 1 and Birim ADET must survive a fromJson whose fields member
    // omits them. Only the keys present, written with the F prefix, are overwritten.
    void recordDefaultsAndMissingMembers()
    {
        TSonucBilgisi s;
        QCOMPARE(s.MusteriTipi(), 1);
        QCOMPARE(s.Version(), 1);
        QCOMPARE(s.Varmi(), false);
        QVERIFY(s.fromJson(
            QJsonObject{{u"type"_s, u"baglantiu.TSonucBilgisi"_s},
                        {u"fields"_s, QJsonObject{{u"FCARINO"_s, 42}, {u"FVarmi"_s, true}}}}));
        QCOMPARE(s.CARINO(), 42);
        QCOMPARE(s.MusteriTipi(), 1);
        QCOMPARE(s.Varmi(), true);

        TMobilStok m;
        // This object has no type member at all, and fromJson still accepts it.
        QVERIFY(m.fromJson(QJsonObject{{u"fields"_s, QJsonObject{{u"FKod"_s, u"ABC"_s}}}}));
        QCOMPARE(m.Birim(), u"ADET"_s);
        QCOMPARE(m.KDV(), 18.0);
        QCOMPARE(m.Kod(), u"ABC"_s);

        TTusSonuclari t;
        QVERIFY(t.fromJson(QJsonObject{{u"fields"_s, QJsonObject{{u"FAlindi"_s, 5}}}}));
        QCOMPARE(t.Alindi(), 5);
        // An integer field absent from the JSON reads as 0.
        QCOMPARE(t.Goruldu(), 0);

        // A record of another class is refused and leaves the target untouched.
        TSonucBilgisi other;
        QString err;
        QVERIFY(!other.fromJson(
            QJsonObject{{u"type"_s, u"mobilstokunit.TMobilStok"_s}, {u"fields"_s, QJsonObject{}}},
            &err));
        // A refusal must say why through the optional error string.
        QVERIFY(!err.isEmpty());
        QVERIFY(other == TSonucBilgisi());
    }

    void listRecords()
    {
        // A list record carries its items as a JSON array under FEkranlar, one record object per
        // element.
        TAcilisEkranlariki list;
        for (int i = 0; i < 3; ++i) {
            TAcilisEkran e;
            e.SetSiraNo(i + 1);
            e.SetBaslik(u"Kampanya %1"_s.arg(i));
            e.SetResim(u"FFD8FF"_s);
            list.items.append(e);
        }
        const QJsonObject j = list.toJson();
        QVERIFY(j.value(u"fields"_s).toObject().value(u"FEkranlar"_s).isArray());
        TAcilisEkranlariki back;
        QVERIFY(back.fromJson(j));
        QCOMPARE(back.items.size(), 3);
        QCOMPARE(back.items[2].Baslik(), u"Kampanya 2"_s);

        TAcilisEkranlariki empty;
        // An empty FEkranlar array must be accepted and give no items, not fail.
        QVERIFY(empty.fromJson(
            QJsonObject{{u"fields"_s, QJsonObject{{u"FEkranlar"_s, QJsonArray{}}}}}));
        QVERIFY(empty.items.isEmpty());

        TMobilStoklar stoklar;
        stoklar.items.append(TMobilStok());
        TMobilStoklar stoklarBack;
        QVERIFY(stoklarBack.fromJson(stoklar.toJson()));
        QCOMPARE(stoklarBack.items.size(), 1);
        // A default item written and read back inside a list keeps its own defaults.
        QCOMPARE(stoklarBack.items[0].Birim(), u"ADET"_s);
    }

    void tableRoundTrip()
    {
        Table t;
        // One column of every ColumnType. The string column also carries a width, and the
        // comparison at the columns check below requires that width to come back too.
        t.columns = {{u"STOK_STOKNO"_s, ColumnType::Int32},  {u"BUYUK"_s, ColumnType::Int64},
                     {u"FIYAT"_s, ColumnType::Double},       {u"SEC"_s, ColumnType::Bool},
                     {u"STOKADI"_s, ColumnType::String, 60}, {u"TARIH"_s, ColumnType::Date},
                     {u"ZAMAN"_s, ColumnType::DateTime},     {u"RESIM"_s, ColumnType::Blob}};
        // 1 << 60 is 1152921504606846976, above 2^53, so a JSON double could not hold it exactly.
        t.rows.append({12, qlonglong(1) << 60, 1234.5, true, u"Fren Balatası Ön"_s,
                       QDate(2026, 12, 11), QDateTime(QDate(2026, 1, 2), QTime(13, 45, 10, 250)),
                       QByteArray("\x00\x01\xff", 3)});
        // A row of nulls in every column type must come back null, not as 0, false or an empty
        // string.
        t.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                       QVariant(), QVariant()});
        const QByteArray text = QJsonDocument(t.toJson()).toJson(QJsonDocument::Compact);
        QVERIFY(text.contains("\"1152921504606846976\"")); // beyond 2^53 travels as a string
        QString err;
        const auto back = Table::fromJson(QJsonDocument::fromJson(text).object(), &err);
        QVERIFY2(back, qPrintable(err));
        QCOMPARE(back->columns, t.columns);
        QCOMPARE(back->rows[0], t.rows[0]);
        for (const QVariant &v : back->rows[1])
            QVERIFY(v.isNull());
        // The row is looked up by the lower-case column name, so value() is expected to match
        // names without regard to case.
        QCOMPARE(back->value(0, u"stokadi"_s).toString(), u"Fren Balatası Ön"_s);

        // A columns member that is not an array is refused, and so is the unknown column type
        // decimal.
        QVERIFY(!Table::fromJson(QJsonObject{{u"columns"_s, 1}}, &err));
        QVERIFY(!Table::fromJson(
            QJsonObject{{u"columns"_s,
                         QJsonArray{QJsonObject{{u"name"_s, u"A"_s}, {u"type"_s, u"decimal"_s}}}},
                        {u"rows"_s, QJsonArray{}}},
            &err));
    }

    // The directly written text must parse to exactly the object Qt's own writer gives.
    void tableTextMatchesJson()
    {
        Table t;
        t.columns = {{u"NO"_s, ColumnType::Int32},         {u"BUYUK"_s, ColumnType::Int64},
                     {u"FIYAT"_s, ColumnType::Double},     {u"SEC"_s, ColumnType::Bool},
                     {u"AD\"I"_s, ColumnType::String, 60}, {u"TARIH"_s, ColumnType::Date},
                     {u"ZAMAN"_s, ColumnType::DateTime},   {u"RESIM"_s, ColumnType::Blob}};
        // The quote in a column name and the quotes, backslash, newline, tab, control character
        // and emoji in this string exercise every escaping path of toJsonText.
        t.rows.append({-7, qlonglong(1) << 60, 1234.5, true,
                       u"Fren \"Balatası\" \\ Ön\n\t\x01 çğış 🚗"_s, QDate(2026, 12, 11),
                       QDateTime(QDate(2026, 1, 2), QTime(13, 45, 10, 250)),
                       QByteArray("\x00\x01\xff", 3)});
        // This row holds NaN in the double column, a string where a date is expected, a null
        // date-time and an empty blob. The direct writer must treat each of them the way toJson
        // does.
        t.rows.append({0, qlonglong(-42), std::numeric_limits<double>::quiet_NaN(), false, u"5"_s,
                       u"2026-03-02"_s, QVariant(), QByteArray()});
        // 0.1 + 0.2 is written here so that the direct writer's digits must parse back to the same
        // double Qt's writer gives.
        t.rows.append({QVariant(), QVariant(), 0.1 + 0.2, QVariant(), QVariant(), QVariant(),
                       QVariant(), QVariant()});
        t.rows.append(Row{1}); // a short row ends in nulls
        QJsonParseError pe;
        const QJsonDocument direct = QJsonDocument::fromJson(t.toJsonText(), &pe);
        QVERIFY2(pe.error == QJsonParseError::NoError, qPrintable(pe.errorString()));
        QCOMPARE(direct.object(), t.toJson());
        QCOMPARE(QJsonDocument::fromJson(Table().toJsonText()).object(), Table().toJson());

        // Text handed over as UTF-8 is written as the same text as a QString, invalid bytes
        // replaced as QString::fromUtf8 replaces them.
        const QList<QByteArray> utf8Texts = {
            QByteArray(), "plain", u"Fren \"Balatası\" \\ Ön\n\t\x01 çğış 🚗"_s.toUtf8(),
            QByteArray("\x1f\"end\\", 7), QByteArray("bad \xff\xfe byte")};
        // Two writers with the same single string column. One is fed raw UTF-8, the other the
        // QString decoded from it, and their finished texts must be byte-equal.
        TableTextWriter viaUtf8({{u"A"_s, ColumnType::String}});
        TableTextWriter viaString({{u"A"_s, ColumnType::String}});
        for (const QByteArray &b : utf8Texts) {
            viaUtf8.beginRow();
            viaUtf8.addUtf8(b);
            viaString.beginRow();
            viaString.add(QString::fromUtf8(b));
        }
        QCOMPARE(viaUtf8.finish(), viaString.finish());

        // A response carrying the text is read back like any other.
        Response r;
        // resultText is raw JSON placed inside the response. Reading it back must give result[0] =
        // 5 and result[1] = the table object.
        r.resultText = "[5," + t.toJsonText() + "]";
        r.auth = u"tok"_s;
        QString err;
        const auto back = Response::fromJson(r.toJson(), &err);
        QVERIFY2(back, qPrintable(err));
        QCOMPARE(back->auth, u"tok"_s);
        QCOMPARE(back->result.at(0).toInt(), 5);
        QCOMPARE(back->result.at(1).toObject(), t.toJson());

        // Read straight from the text, the table is the one the general reader gives, from our
        // own text and from Qt's; a response that opens with a table carries it read so.
        const Table general = *Table::fromJson(t.toJson());
        for (const QByteArray &text :
             {t.toJsonText(), QJsonDocument(t.toJson()).toJson(QJsonDocument::Indented)}) {
            qsizetype used = 0;
            // A "]" is appended as if the table sat inside a response array. used must stop at the
            // table's end, and the trimmed size excludes the newline Qt's Indented output ends
            // with.
            const auto fast = Table::fromJsonText(QByteArray(text + "]"), &used);
            QVERIFY(fast);
            QCOMPARE(used, text.trimmed().size());
            QCOMPARE(fast->columns, general.columns);
            QCOMPARE(fast->rows, general.rows);
        }
        r.resultText = "[" + t.toJsonText() + ",5]";
        // Without the third argument, fromJson leaves firstTable empty.
        QVERIFY(!Response::fromJson(r.toJson(), &err)->firstTable); // only when asked for
        // With true, the leading table is read into firstTable and its slot in result is left
        // null, while later elements are still read as usual.
        const auto first = Response::fromJson(r.toJson(), &err, true);
        QVERIFY2(first && first->firstTable, qPrintable(err));
        QCOMPARE(first->firstTable->rows, general.rows);
        QVERIFY(first->result.at(0).isNull());
        QCOMPARE(first->result.at(1).toInt(), 5);
        QCOMPARE(first->auth, u"tok"_s);

        // A number beyond 64 bits in an Int64 column is 0 in both readers (found by
        // korvan-fuzz-table under UBSan: the conversion was undefined).
        const QByteArray huge =
            R"({"columns":[{"name":"N","type":"int64"}],"rows":[[1e30],[-1e300]]})";
        qsizetype hugeUsed = 0;
        const auto fastHuge = Table::fromJsonText(huge, &hugeUsed);
        QVERIFY(fastHuge);
        QCOMPARE(fastHuge->rows, Table::fromJson(QJsonDocument::fromJson(huge).object())->rows);
        // The test requires 0 for a magnitude no 64-bit integer holds.
        QCOMPARE(fastHuge->rows.at(0).at(0).toLongLong(), 0);

        // Anything else is left to the general reader, which says what is wrong.
        qsizetype used = 0;
        // Rows before columns, an unknown type, a number in a string column, truncated text, a bad
        // escape, a stray UTF-8 byte, a lone surrogate, leading zeros, a trailing dot and a
        // leading plus. The direct reader must refuse every one of them.
        for (const QByteArray &odd : QList<QByteArray>{
                 "{\"rows\":[],\"columns\":[]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"decimal\"}],\"rows\":[]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"string\"}],\"rows\":[[1]]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"string\"}],\"rows\":[[\"a",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"string\"}],\"rows\":[[\"\\x\"]]}",
                 // What Qt's JSON refuses or reads otherwise (found by korvan-fuzz-table).
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"string\"}],\"rows\":[[\"\xc3\"]]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"string\"}],\"rows\":[[\"\\ud83d\"]]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"double\"}],\"rows\":[[-00.5]]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"double\"}],\"rows\":[[1.]]}",
                 "{\"columns\":[{\"name\":\"A\",\"type\":\"int32\"}],\"rows\":[[+1]]}"}) {
            QVERIFY2(!Table::fromJsonText(odd, &used), odd.constData());
            const auto back = Response::fromJson("{\"result\":[" + odd + "]}", &err, true);
            // The general reader may refuse the text outright, so back may be null, but no
            // firstTable may appear either way.
            QVERIFY(!back || !back->firstTable);
        }
    }

    void frames_data()
    {
        QTest::addColumn<int>("chunk");
        // One chunk larger than the whole input delivers everything in a single append.
        QTest::newRow("whole") << 1000000;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("three bytes") << 3;
        QTest::newRow("large chunks") << 4096;
    }

    void frames()
    {
        QFETCH(int, chunk);
        const QByteArray a = "{\"method\":\"x\"}";
        const QByteArray b = QByteArray(5000, 'z');
        const QByteArray raw = "RAWBYTES";
        const QByteArray all = encodeFrame(a) + encodeFrame(b) + raw;
        FrameDecoder d;
        QList<QByteArray> frames;
        // After each chunk, every complete frame is pulled out. Stopping at two keeps the trailing
        // raw bytes from being read as the start of a third frame, so takeRaw can return them
        // intact.
        for (int i = 0; i < all.size(); i += chunk) {
            d.append(all.mid(i, chunk));
            QByteArray p;
            while (frames.size() < 2 && d.next(&p) == FrameDecoder::Status::Frame)
                frames.append(p);
        }
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0], a);
        QCOMPARE(frames[1], b);
        QCOMPARE(d.takeRaw(100), raw);
    }

    void frameLimit()
    {
        FrameDecoder d(1024);
        // Only the first four bytes of an encoded 1025-byte payload are given, and the decoder
        // must already report TooLarge from them. A payload of exactly 1024 bytes, the limit, is
        // accepted.
        d.append(encodeFrame(QByteArray(1025, 'x')).left(4));
        QByteArray p;
        QCOMPARE(d.next(&p), FrameDecoder::Status::TooLarge);
        FrameDecoder ok(1024);
        ok.append(encodeFrame(QByteArray(1024, 'x')));
        QCOMPARE(ok.next(&p), FrameDecoder::Status::Frame);
    }

    // Every level packs to what the receiver reads back whole, and a payload that does not
    // shrink travels as it is.
    void compressedFrames_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("fastest") << 1;
        // kCompressionLevel sits alongside the fastest and smallest levels, 1 and 12.
        QTest::newRow("the answers' level") << kCompressionLevel;
        QTest::newRow("smallest") << 12;
    }
    void compressedFrames()
    {
        QFETCH(int, level);
        QByteArray json = "{\"rows\":[";
        // Three thousand near-identical rows with varying numbers give text that packs well.
        for (int i = 0; i < 3000; ++i)
            json += "[" + QByteArray::number(i * 7919 % 1000) + ",\"FREN DİSKİ ÖN\",1407.9],";
        json += "[]]}";
        const QByteArray packed = compressPayload(json, level);
        QCOMPARE(packed.front(), kZlibMarker);
        // The packed payload starts with kZlibMarker and must be under a quarter of the original
        // size.
        QVERIFY(packed.size() * 4 < json.size());
        QCOMPARE(decodePayload(packed, kDefaultFrameLimit), std::optional<QByteArray>(json));
        // With a limit one byte below the unpacked size, decodePayload gives nullopt instead of
        // the text.
        QCOMPARE(decodePayload(packed, json.size() - 1), std::nullopt);

        FrameDecoder d;
        d.append(encodeFrame(json, Compression::Zlib));
        QByteArray p;
        // The decoder hands back the packed payload, marker included, and decodePayload unpacks it
        // separately.
        QCOMPARE(d.next(&p), FrameDecoder::Status::Frame);
        QCOMPARE(p.front(), kZlibMarker);
        QCOMPARE(decodePayload(p, kDefaultFrameLimit), std::optional<QByteArray>(json));

        QList<quint32> words(1024);
        QRandomGenerator(7).fillRange(words.data(), words.size());
        // Seeded with 7, these 4096 random bytes do not shrink, so the Zlib frame must be
        // byte-identical to the plain one.
        const QByteArray noise(reinterpret_cast<const char *>(words.constData()), 4096);
        QCOMPARE(encodeFrame(noise, Compression::Zlib), encodeFrame(noise));
    }

    void dayCounts()
    {
        // Day 0 is 1899-12-30, so 1900-01-01 is day 2. The fraction is the time of day: .75 is
        // 18:00 and .25 is 06:00, while dateFromDayCount drops the fraction. NaN gives an invalid
        // date.
        QCOMPARE(toDayCount(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(toDayCount(QDate(1900, 1, 1)), 2.0);
        QCOMPARE(toDayCount(QDate(2026, 12, 11)), 46367.0);
        QCOMPARE(dateFromDayCount(46367.75), QDate(2026, 12, 11));
        QCOMPARE(dateTimeFromDayCount(46367.75), QDateTime(QDate(2026, 12, 11), QTime(18, 0)));
        QCOMPARE(toDayCount(QDateTime(QDate(2026, 12, 11), QTime(6, 0))), 46367.25);
        QVERIFY(!dateFromDayCount(std::numeric_limits<double>::quiet_NaN()).isValid());
    }

    void messages()
    {
        Request r;
        r.method = u"TServerMethods1.StokAraGetir"_s;
        r.params = {u"FREN"_s, QJsonValue::Null};
        r.auth = u"tok"_s;
        r.login = Login{u"bayi1"_s, u"şifre"_s};
        QString err;
        const auto back = Request::fromJson(r.toJson(), &err);
        QVERIFY(back);
        QCOMPARE(back->method, r.method);
        QCOMPARE(back->params, r.params);
        QCOMPARE(back->login->password, u"şifre"_s);

        // The fromJson under test refuses text that is not JSON, a top-level array, a non-string
        // method, and params given as an object instead of an array.
        for (const QByteArray &bad :
             {QByteArray("nope"), QByteArray("[]"), QByteArray("{\"method\":5}"),
              QByteArray("{\"method\":\"x\",\"params\":{}}")})
            QVERIFY2(!Request::fromJson(bad, &err), bad.constData());

        Response ok;
        ok.result = {1, u"a"_s};
        ok.stream = 2048;
        const auto okBack = Response::fromJson(ok.toJson(), &err);
        QVERIFY(okBack && okBack->ok());
        QCOMPARE(okBack->stream, 2048);
        // failure() builds a response whose ok() is false and which carries the message as error.
        const auto failBack =
            Response::fromJson(Response::failure(u"Hata oluştu"_s).toJson(), &err);
        QVERIFY(failBack && !failBack->ok());
        QCOMPARE(failBack->error, u"Hata oluştu"_s);
    }

    void catalogueShape()
    {
        const auto &all = catalogue();
        // The catalogue must hold 101 methods with no repeated name, each sent as TServerMethods1.
        // followed by its name.
        QCOMPARE(all.size(), 101);
        QSet<QString> names;
        for (const MethodDef &m : all) {
            QVERIFY2(!names.contains(m.name), qPrintable(m.name));
            names.insert(m.name);
            QCOMPARE(m.commandText(), u"TServerMethods1."_s + m.name);
            // Every record parameter or record result must name a class that recordTypeName
            // resolves.
            for (const ParamDef &p : m.params)
                if (p.kind == Kind::Record)
                    QVERIFY2(!recordTypeName(p.recordClass).isEmpty(), qPrintable(p.recordClass));
            if (m.result == Kind::Record)
                QVERIFY2(!recordTypeName(m.resultClass).isEmpty(), qPrintable(m.resultClass));
        }
        // These names are looked up exactly as written.
        for (const char *n :
             {"AcilisREklamVer", "SAnalPosPdfVer", "KampanyaliVermMobil", "SiparisAytintisiDip"})
            QVERIFY(findMethod(QString::fromLatin1(n)));
        // The lower-case name is not found, so findMethod matches case-sensitively, yet it also
        // accepts the full command text.
        QVERIFY(!findMethod(u"acilisreklamver"_s));
        QCOMPARE(findMethod(u"TServerMethods1.StokAraGetir"_s)->result, Kind::DataPacket);

        // Outputs before a later input keep declaration order.
        const MethodDef *b = findMethod(u"BelgeIndir2"_s);
        // inputCount counts only inputs, while params keeps outputs in their declared places, so
        // BelgeIndir2 has two inputs, yet its input bilgi sits at index 3.
        QCOMPARE(b->inputCount(), 2);
        QCOMPARE(b->params[3].name, u"bilgi"_s);
        QCOMPARE(b->resultSlots(), 3);
        QCOMPARE(findMethod(u"MailGonserCariNormal"_s)->params.last().name, u"konu"_s);
        QCOMPARE(findMethod(u"MailGonserCariNormal"_s)->inputCount(), 17);
        QCOMPARE(findMethod(u"BalonGetir2"_s)->resultSlots(), 7);
    }
};

QTEST_GUILESS_MAIN(TestWire)
#include "test_wire.moc"
