/*
 * Shows the rows of a collection or payment in a grid, with a hidden "PDF Al" button next to Kapat
 * and Excel Kaydet. EnIyile formats the dataset, then attaches and fits the grid. belgeyazClick
 * asks the server, over m_con, for the document of payment sirano. It saves the bytes to the path
 * given by MakbuzYolu, opens the file with the platform shell, and returns the path, or an empty
 * string on any failure.
 */
#include "history/ayrintitahsilat.h"

#include "history/gecmishesaplari.h"
#include "history/gecmisortak.h"
#include "history/gecmissutunlari.h"
#include "platform/platform.h"
#include "widgets/grid.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Tayrinti_tahsilat::Tayrinti_tahsilat(Baglanti &con, QWidget *AOwner) : QDialog(AOwner), m_con(con)
{
    auto *yerlesim =
        gecmisPenceresiniKur(*this, u"ayrinti_tahsilat"_s, u"Evrak Ayrıntı"_s, QSize(1064, 529));
    m_grid = gecmisGridiOlustur(this, u"cxGrid2"_s, tahsilatSutunlari());
    m_grid->setFilterButtonsVisible(false);
    m_grid->setDataSet(&m_tah);
    m_grid->installEventFilter(this);
    yerlesim->addWidget(m_grid, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFixedHeight(50);
    auto *alt = new QHBoxLayout(panel);
    alt->setContentsMargins(6, 5, 6, 5);
    belgeyaz = new QPushButton(u"PDF Al"_s, panel);
    belgeyaz->setObjectName(u"belgeyaz"_s);
    // The constructor leaves "PDF Al" hidden, so the download can only be reached once the opener
    // makes it visible.
    belgeyaz->setVisible(false);
    alt->addWidget(belgeyaz);
    alt->addStretch(1);
    Kapat = new QPushButton(u"Kapat"_s, panel);
    Kapat->setObjectName(u"Kapat"_s);
    Button2 = new QPushButton(u"Excel Kaydet"_s, panel);
    Button2->setObjectName(u"Button2"_s);
    // With autoDefault off, no button becomes the dialog's default when it takes focus. Return
    // therefore does not start a download, close the dialog or export by accident.
    for (QPushButton *d : {belgeyaz, Kapat, Button2}) {
        d->setFixedSize(120, 40);
        d->setAutoDefault(false);
    }
    alt->addWidget(Kapat);
    alt->addWidget(Button2);
    yerlesim->addWidget(panel);
    connect(Kapat, &QPushButton::clicked, this, &QDialog::close);
    connect(Button2, &QPushButton::clicked, this, [this] { ExcelKaydet(this, *m_grid); });
    // The returned path is ignored when the download starts from the button.
    connect(belgeyaz, &QPushButton::clicked, this, [this] { belgeyazClick(); });
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

bool Tayrinti_tahsilat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        genisligeYay(*m_grid);
    return QDialog::eventFilter(watched, event);
}

void Tayrinti_tahsilat::EnIyile()
{
    FloatFormatla(m_tah);
    m_grid->attach();
    m_grid->bestFit();
    genisligeYay(*m_grid);
}

QString Tayrinti_tahsilat::belgeyazClick()
{
    // The path is taken from sirano before the call. The number is also copied into no, so the
    // request and the file name use the same value.
    const QString yol = MakbuzYolu(sirano);
    QByteArray veri;
    // boy starts at 0, so it stays 0 if the proxy call never sets it. veri and boy are written
    // through the lambda's reference captures.
    qint64 boy = 0;
    const int no = sirano;
    const auto sonuc = cagriYap(
        m_con, 1, [&](TServerMethods1Client &proxy) { veri = proxy.SAnalPosPdfVer(no, boy); },
        false, Deneme::Bir);
    // With no connection, the method returns empty without showing the file message below.
    if (sonuc == CagriSonucu::BaglantiYok)
        return {};
    // A receipt that did not arrive whole is not saved: an earlier receipt of the same number
    // stays as it was (MakbuzKaydet renames only a whole file into place).
    if (sonuc != CagriSonucu::Tamam || !MakbuzKaydet(veri, boy, yol) || !QFile::exists(yol)) {
        // Every other failure shows the same message and returns empty: a call result other than
        // Tamam, a save that fails, or a file missing afterwards.
        MesajGoster(kDosyaAlinamadi, MesajTuru::Error, {Dugme::Ok}, 0, Dugme::Ok);
        return {};
    }
    // The file is opened only after it has been confirmed to exist, and the path is returned to
    // the caller.
    platform::shell().openFile(yol);
    return yol;
}

} // namespace korvan::client
