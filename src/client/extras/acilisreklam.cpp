/*
 * Shows the announcement pages one at a time, each fetched from the server as a title, an image
 * and a search text. Ac takes its own copy of the connection and the session record, then loads
 * page 1. REsimGoster fetches a page in the background and applies it on the UI thread, with the
 * navigation buttons disabled and m_yukleniyor set until the fetch ends. The buttons and the arrow
 * keys step m_sirasi between 1 and m_adet, and resmiYerlestir fits the image to the viewport,
 * scaled by the zoom slider's percent.
 */
#include "acilisreklam.h"

#include "remote/baglanti.h"
#include "remote/proxy.h"
#include "session/arkaplan.h"
#include "widgets/gosterge.h"
#include "widgets/hexcoz.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace korvan::client {

using namespace Qt::StringLiterals;

Tacilisreklam::Tacilisreklam(QWidget *owner) : QDialog(owner)
{
    setObjectName(u"Tacilisreklam"_s);
    setWindowTitle(u"Duyurular"_s);
    resize(606, 480);
    setFocusPolicy(Qt::StrongFocus);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(6, 6, 6, 6);
    duzen->setSpacing(4);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setAlignment(Qt::AlignCenter);
    QFont baslik = m_label1->font();
    baslik.setPixelSize(18);
    baslik.setBold(true);
    m_label1->setFont(baslik);
    duzen->addWidget(m_label1);

    m_alan = new QScrollArea(this);
    m_alan->setFocusPolicy(Qt::NoFocus);
    m_alan->setAlignment(Qt::AlignCenter);
    // Left unresizable so the label keeps the size resmiYerlestir gives it; zoom above 100 then
    // scrolls instead of squeezing the image.
    m_alan->setWidgetResizable(false);
    m_resim = new QLabel;
    m_resim->setObjectName(u"cxImage1"_s);
    m_resim->setCursor(Qt::PointingHandCursor);
    m_resim->setScaledContents(true);
    m_resim->installEventFilter(this);
    m_alan->setWidget(m_resim);
    duzen->addWidget(m_alan, 1);

    m_yakinlik = new QSlider(Qt::Horizontal, this);
    m_yakinlik->setObjectName(u"yakinlik"_s);
    m_yakinlik->setFocusPolicy(Qt::NoFocus);
    // The slider is a percent of the fitted size: 100 fits the viewport, 25 is a quarter, 300 is
    // three times.
    m_yakinlik->setRange(25, 300);
    m_yakinlik->setValue(100);
    m_yakinlik->setToolTip(u"Yakınlaştır"_s);
    connect(m_yakinlik, &QSlider::valueChanged, this, [this] { resmiYerlestir(); });
    duzen->addWidget(m_yakinlik);

    auto *panel = new QWidget(this);
    panel->setObjectName(u"Panel1xx"_s);
    auto *alt = new QHBoxLayout(panel);
    alt->setContentsMargins(0, 0, 0, 0);
    m_button1 = new QPushButton(QIcon(u":/ikon/onceki.svg"_s), {}, panel);
    m_button1->setObjectName(u"Button1"_s);
    m_button1->setToolTip(u"Önceki"_s);
    m_button2 = new QPushButton(QIcon(u":/ikon/sonraki.svg"_s), {}, panel);
    m_button2->setObjectName(u"Button2"_s);
    m_button2->setToolTip(u"Sonraki"_s);
    m_gosterge = YeniGosterge(panel, 22);
    m_gosterge->setObjectName(u"gifstokara"_s);
    m_label2 = new QLabel(panel);
    m_label2->setObjectName(u"Label2"_s);
    m_label2->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_button1xxx = new QPushButton(u"Kapat"_s, panel);
    m_button1xxx->setObjectName(u"Button1xxx"_s);
    // With no focus and no auto-default, keys reach keyPressEvent instead of pressing a button.
    for (QPushButton *b : {m_button1, m_button2, m_button1xxx}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    alt->addWidget(m_button1);
    alt->addWidget(m_button2);
    alt->addWidget(m_gosterge);
    alt->addWidget(m_label2, 1);
    alt->addWidget(m_button1xxx);
    duzen->addWidget(panel);

    connect(m_button1, &QPushButton::clicked, this, &Tacilisreklam::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &Tacilisreklam::Button2Click);
    connect(m_button1xxx, &QPushButton::clicked, this, &QDialog::reject);
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(QWidget *owner, const Baglanti &_c, const wire::TSonucBilgisi &_b)
{
    if (owner && owner->isVisible())
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    // A clone held by shared pointer: the background job captures it, so it lives on even if the
    // window closes mid-load.
    m_con = std::make_shared<Baglanti>(_c.clone());
    m_bilgim.Kopyala(_b);
    // m_sirasi counts from 1; the server is asked for page i - 1.
    m_sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::sayaciYaz()
{
    m_label2->setText(QString::number(m_sirasi) + u" / "_s + QString::number(m_adet));
}

void Tacilisreklam::REsimGoster(int i)
{
    m_button1->setEnabled(false);
    m_button2->setEnabled(false);
    GostergeCalistir(m_gosterge, true);
    m_yukleniyor = true;

    struct Sonuc
    {
        bool yuklendi = false;
        int adet = 0;
        QString baslik;
        QString arama;
        QImage resim;
    };
    // Shared by the worker and the continuation. yuklendi stays false when the connection cannot
    // be opened, so the previous page stays on screen while the buttons come back.
    auto sonuc = std::make_shared<Sonuc>();
    auto con = m_con;
    QPointer<Tacilisreklam> self(this);
    ArkaPlan([con, sonuc, i] {
        if (!BaglantiAc(*con, 1))
            return;
        // Closes the connection on every return once it has been opened.
        struct Kapat
        {
            Baglanti &b;
            ~Kapat() { b.close(); }
        } kapat{*con};
        TServerMethods1Client proxy(*con);
        sonuc->adet = proxy.AcilisReklamAdet();
        const auto ekran = proxy.AcilisREklamVer(i - 1);
        // When no page comes back, title, search text and image stay empty but yuklendi is still
        // set, so the window shows a blank page with the new count.
        if (ekran) {
            // A hex string that fails to decode gives an empty byte array and so a null image,
            // which resmiYerlestir shows as blank.
            sonuc->resim = QImage::fromData(HexCoz(ekran->Resim()).value_or(QByteArray()));
            sonuc->baslik = ekran->Baslik();
            sonuc->arama = ekran->Arama();
        }
        sonuc->yuklendi = true;
    }).Await([self, sonuc] {
        // The window may have been closed while the page was loading.
        if (!self)
            return;
        if (sonuc->yuklendi) {
            self->m_adet = sonuc->adet;
            self->m_goruntu = sonuc->resim;
            self->m_label1->setText(sonuc->baslik);
            self->m_arama = sonuc->arama;
            self->resmiYerlestir();
            self->sayaciYaz();
        }
        self->m_button1->setEnabled(true);
        self->m_button2->setEnabled(true);
        GostergeCalistir(self->m_gosterge, false);
        self->m_yukleniyor = false;
    });
}

void Tacilisreklam::resmiYerlestir()
{
    // With no image the label is cleared and stretched to the viewport, so the empty area still
    // takes clicks.
    if (m_goruntu.isNull()) {
        m_resim->setPixmap({});
        m_resim->resize(m_alan->viewport()->size());
        return;
    }
    // Example: an 800x600 image in a 402x302 viewport fits into 400x300 with its aspect kept; at
    // slider 150 the label becomes 600x450 and scrolls.
    const QSize uygun =
        m_goruntu.size().scaled(m_alan->viewport()->size() - QSize(2, 2), Qt::KeepAspectRatio);
    const QSize boyut = uygun * (m_yakinlik->value() / 100.0);
    m_resim->setPixmap(QPixmap::fromImage(m_goruntu));
    // Keeps the label at least 1x1 when the viewport is tiny.
    m_resim->resize(boyut.expandedTo(QSize(1, 1)));
}

void Tacilisreklam::Button1Click()
{
    // Ignored while a page loads and on the first page. The counter shows the new number at once,
    // before the page arrives.
    if (m_yukleniyor || m_sirasi == 1)
        return;
    --m_sirasi;
    REsimGoster(m_sirasi);
    sayaciYaz();
}

void Tacilisreklam::Button2Click()
{
    // m_adet stays 0 until the first load succeeds, so stepping forward is blocked until the
    // server has reported the count.
    if (m_yukleniyor || m_sirasi >= m_adet)
        return;
    ++m_sirasi;
    REsimGoster(m_sirasi);
    sayaciYaz();
}

void Tacilisreklam::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        event->accept();
        Button1Click();
        return;
    case Qt::Key_Right:
        event->accept();
        Button2Click();
        return;
    // A modifier pressed alone neither navigates nor closes, so the dialog stays open.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return;
    // Any other key, Enter and Escape included, closes the dialog as rejected.
    default:
        event->accept();
        reject();
    }
}

bool Tacilisreklam::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_resim && event->type() == QEvent::MouseButtonRelease) {
        // A click on a page that has a search text accepts the dialog; on any other page it
        // rejects. Returning true keeps the click from reaching the label.
        if (m_arama.trimmed().isEmpty())
            reject();
        else
            accept();
        return true;
    }
    // Resize events of the label pass through unfiltered.
    if (watched == m_resim && event->type() == QEvent::Resize)
        return false;
    return QDialog::eventFilter(watched, event);
}

} // namespace korvan::client
