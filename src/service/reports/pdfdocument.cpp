/*
 * Renders a PdfDocument either as a PDF held in memory or as one image per page. Both go through
 * the same Renderer, which draws the title, the label and value fields, each table, the notes and
 * the page footers from top to bottom. It keeps a vertical cursor and starts a page through a
 * callback when the next piece does not fit. renderImages lays out at the PDF's 300 dpi and scales
 * the painter down, so its pages break where the PDF's do. One process-wide mutex lets only one
 * render run at a time.
 */
#include "reports/pdfdocument.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QMutex>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

namespace korvan::service::reports {

using namespace Qt::StringLiterals;

// Turkish format: a comma before the decimals and dots between thousands, so 1234.5 gives
// "1.234,50".
QString money(double v)
{
    return QLocale(QLocale::Turkish, QLocale::Turkey).toString(v, 'f', 2);
}

QString quantity(double v)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Whole numbers lose their decimals: 3.0 gives "3", while 2.5 gives "2,50".
    return v == double(qint64(v)) ? tr.toString(qint64(v)) : tr.toString(v, 'f', 2);
}

namespace {

constexpr int kResolution = 300;

QFont font(double points, bool bold = false)
{
    // The style hint steers font matching towards a sans serif when this family is not available.
    QFont f(u"DejaVu Sans"_s);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Lays the document out on pages of a paint device; newPage moves the
// painter to a fresh page.
class Renderer
{
public:
    // page is the paint area inside the margins, in device units, with 0,0 at its top-left. m_dpi
    // turns millimetres into those units: at 300 dpi, mm(8) is about 94.5.
    Renderer(QPaintDevice &device, QPainter &painter, const QSizeF &page,
             std::function<void()> newPage, const PdfDocument &doc)
        : m_device(device), m_p(painter), m_newPage(std::move(newPage)), m_doc(doc),
          m_dpi(device.logicalDpiY())
    {
        m_width = page.width();
        m_bottom = page.height() - mm(8); // room for the page footer
    }

    // The footer of each page is drawn as the page is left, and the last page's here, so every
    // page gets one footer.
    void run()
    {
        title();
        fields();
        for (const PdfTable &t : m_doc.tables)
            table(t);
        notes();
        footer();
    }

private:
    double mm(double v) const { return v * m_dpi / 25.4; }

    // The footer goes first so it lands on the page being left, and it shows that page's number,
    // since m_page grows only afterwards.
    void newPage()
    {
        footer();
        m_newPage();
        ++m_page;
        m_y = 0;
    }

    // Starts a new page unless h more units fit on this one.
    bool ensure(double h)
    {
        if (m_y + h <= m_bottom)
            return false;
        newPage();
        return true;
    }

    void footer()
    {
        m_p.setFont(font(7));
        m_p.setPen(Qt::darkGray);
        // The footer fills the 8 mm kept below m_bottom: a 2 mm gap, then a 6 mm band. m_printed
        // is taken once, so every page shows the same time.
        const QRectF r(0, m_bottom + mm(2), m_width, mm(6));
        m_p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                     u"Korvan Oto B2B · "_s +
                         QLocale(QLocale::Turkish).toString(m_printed, u"dd.MM.yyyy HH:mm"_s));
        m_p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, u"Sayfa %1"_s.arg(m_page));
        m_p.setPen(Qt::black);
    }

    void title()
    {
        m_p.setFont(font(15, true));
        const double h = QFontMetricsF(m_p.font(), &m_device).height() * 1.3;
        m_p.drawText(QRectF(0, m_y, m_width, h), Qt::AlignLeft | Qt::AlignVCenter, m_doc.title);
        m_y += h;
        if (!m_doc.subtitle.isEmpty()) {
            m_p.setFont(font(10));
            const double sh = QFontMetricsF(m_p.font(), &m_device).height() * 1.4;
            m_p.drawText(QRectF(0, m_y, m_width, sh), Qt::AlignLeft | Qt::AlignVCenter,
                         m_doc.subtitle);
            m_y += sh;
        }
        // The rule sits 1 mm under the text; the cursor moves 4 mm so the next piece clears it.
        m_p.setPen(QPen(Qt::black, mm(0.4)));
        m_p.drawLine(QPointF(0, m_y + mm(1)), QPointF(m_width, m_y + mm(1)));
        m_p.setPen(Qt::black);
        m_y += mm(4);
    }

    void fields()
    {
        if (m_doc.fields.isEmpty())
            return;
        const QFont label = font(9, true);
        const QFont value = font(9);
        const double h = QFontMetricsF(value, &m_device).height() * 1.45;
        // All values start at one x: the widest label plus 3 mm. Each field takes one line, and a
        // value too wide is cut with an ellipsis.
        double labelWidth = 0;
        for (const auto &[l, v] : m_doc.fields)
            labelWidth = std::max(labelWidth, QFontMetricsF(label, &m_device).horizontalAdvance(l));
        labelWidth += mm(3);
        for (const auto &[l, v] : m_doc.fields) {
            ensure(h);
            m_p.setFont(label);
            m_p.drawText(QRectF(0, m_y, labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter, l);
            m_p.setFont(value);
            const QRectF vr(labelWidth, m_y, m_width - labelWidth, h);
            m_p.drawText(vr, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(value, &m_device).elidedText(v, Qt::ElideRight, vr.width()));
            m_y += h;
        }
        m_y += mm(4);
    }

    // A weight of zero or less counts as 1. Example: weights 2, 0 and 1 on a width of 180 give a
    // sum of 4 and widths 90, 45 and 45.
    QList<double> columnWidths(const PdfTable &t) const
    {
        double sum = 0;
        for (const PdfColumn &c : t.columns)
            sum += c.weight > 0 ? c.weight : 1;
        QList<double> w;
        for (const PdfColumn &c : t.columns)
            w.append(m_width * (c.weight > 0 ? c.weight : 1) / sum);
        return w;
    }

    void row(const PdfTable &t, const QList<double> &widths, const QStringList &cells, double h,
             const QFont &f, const QColor &fill)
    {
        if (fill.isValid())
            m_p.fillRect(QRectF(0, m_y, m_width, h), fill);
        m_p.setFont(f);
        const QFontMetricsF fm(f, &m_device);
        const double pad = mm(1.2);
        double x = 0;
        for (int i = 0; i < widths.size(); ++i) {
            // Cells are inset 1.2 mm on each side. A short row gives empty texts for the missing
            // cells, and cells beyond the columns are not drawn.
            const QRectF cell(x + pad, m_y, widths[i] - 2 * pad, h);
            const bool right = t.columns[i].alignRight;
            m_p.drawText(cell, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         fm.elidedText(cells.value(i), Qt::ElideRight, cell.width()));
            x += widths[i];
        }
        m_p.setPen(QPen(QColor(200, 200, 200), mm(0.15)));
        m_p.drawLine(QPointF(0, m_y + h), QPointF(m_width, m_y + h));
        m_p.setPen(Qt::black);
        m_y += h;
    }

    void table(const PdfTable &t)
    {
        const QFont body = font(7.5);
        const QFont bold = font(7.5, true);
        const double h = QFontMetricsF(body, &m_device).height() * 1.6;
        const QList<double> widths = columnWidths(t);
        QStringList captions;
        for (const PdfColumn &c : t.columns)
            captions.append(c.caption);
        const QColor headerFill(222, 226, 232);

        // The heading stays with the header and at least one row.
        double headingHeight = 0;
        if (!t.heading.isEmpty())
            headingHeight = QFontMetricsF(font(10, true), &m_device).height() * 1.5;
        // Without a heading its height is 0, and only the header and one row are kept together.
        ensure(headingHeight + 2 * h);
        if (!t.heading.isEmpty()) {
            m_p.setFont(font(10, true));
            m_p.drawText(QRectF(0, m_y, m_width, headingHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         t.heading);
            m_y += headingHeight;
        }
        row(t, widths, captions, h, bold, headerFill);
        if (t.rows.isEmpty() && !t.emptyText.isEmpty()) {
            m_p.setFont(body);
            m_p.drawText(QRectF(0, m_y, m_width, h), Qt::AlignCenter, t.emptyText);
            m_y += h;
        }
        int n = 0;
        for (const QStringList &r : t.rows) {
            // After a page break the column header is drawn again above the row. The striping
            // counts data rows only, so it carries on across pages.
            if (ensure(h))
                row(t, widths, captions, h, bold, headerFill);
            row(t, widths, r, h, body, (n++ % 2) ? QColor(246, 247, 249) : QColor());
        }
        if (!t.totals.isEmpty()) {
            if (ensure(h))
                row(t, widths, captions, h, bold, headerFill);
            row(t, widths, t.totals, h, bold, QColor(236, 238, 242));
        }
        m_y += mm(5);
    }

    void notes()
    {
        const QFont f = font(8.5);
        m_p.setFont(f);
        for (const QString &n : m_doc.notes) {
            // Only the size of the wrapped text matters here. It is measured on the full width, so
            // it matches the drawing below.
            const QRectF bound = m_p.boundingRect(QRectF(0, 0, m_width, m_bottom),
                                                  Qt::TextWordWrap | Qt::AlignLeft, n);
            ensure(bound.height() + mm(1));
            // The font is set again because ensure may have drawn a footer in 7 points.
            m_p.setFont(f);
            m_p.drawText(QRectF(0, m_y, m_width, bound.height()), Qt::TextWordWrap | Qt::AlignLeft,
                         n);
            m_y += bound.height() + mm(2);
        }
    }

    QPaintDevice &m_device;
    QPainter &m_p;
    std::function<void()> m_newPage;
    const PdfDocument &m_doc;
    double m_width = 0;
    double m_bottom = 0;
    double m_y = 0;
    int m_page = 1;
    double m_dpi;
    QDateTime m_printed = QDateTime::currentDateTime();
};

QPageLayout pageLayout(const PdfDocument &doc)
{
    // A4, with margins of 14 mm left, top and right and 12 mm at the bottom.
    return QPageLayout(QPageSize(QPageSize::A4),
                       doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(14, 14, 14, 12), QPageLayout::Millimeter);
}

// Font lookups and the paint engines are shared state of the GUI library;
// documents are small, so one at a time is enough.
QMutex &renderLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

QByteArray renderPdf(const PdfDocument &doc)
{
    QMutexLocker locker(&renderLock());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(pageLayout(doc));
        writer.setTitle(doc.title);
        writer.setCreator(u"Korvan B2B"_s);
        QPainter painter(&writer);
        Renderer(
            writer, painter, writer.pageLayout().paintRectPixels(kResolution).size(),
            [&writer] { writer.newPage(); }, doc)
            .run();
        painter.end();
    }
    buffer.close();
    return bytes;
}

QList<QImage> renderImages(const PdfDocument &doc, int dpi)
{
    QMutexLocker locker(&renderLock());
    // Laid out in the units of the PDF, so the pages break where the file's
    // do, and drawn scaled down to the asked resolution.
    const QPageLayout layout = pageLayout(doc);
    // full is the whole page at the asked dpi and paint is the area inside the margins. The
    // painter moves to paint's corner and scales by dpi/300: at 150 dpi the scale is 0.5, and an
    // A4 portrait page is about 1240 by 1754 pixels.
    const QSize full = layout.fullRectPixels(dpi).size();
    const QRect paint = layout.paintRectPixels(dpi);
    const double scale = double(dpi) / kResolution;
    // 300 / 0.0254 gives 11811 dots per metre. The pages carry the PDF's resolution, so fonts
    // given in points get the same pixel sizes the probe measured before the painter scales them.
    const int dpm = qRound(kResolution / 0.0254);
    auto blank = [&] {
        QImage img(full, QImage::Format_RGB32);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        img.fill(Qt::white);
        return img;
    };
    auto start = [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(paint.topLeft());
        p.scale(scale, scale);
    };
    QList<QImage> pages{blank()};
    // The Renderer takes its font metrics and mm() from this device, so its measurements match the
    // PDF writer's at 300 dpi.
    QImage probe(1, 1, QImage::Format_RGB32); // font metrics of the PDF's resolution
    probe.setDotsPerMeterX(dpm);
    probe.setDotsPerMeterY(dpm);
    QPainter painter(&pages.last());
    start(painter);
    Renderer(
        probe, painter, layout.paintRectPixels(kResolution).size(),
        [&] {
            // The painter ends before the append, because appending may move the images in the
            // list while the painter is still drawing on the last one. Drawing then resumes on the
            // new blank with the same offset and scale.
            painter.end();
            pages.append(blank());
            painter.begin(&pages.last());
            start(painter);
        },
        doc)
        .run();
    painter.end();
    return pages;
}

} // namespace korvan::service::reports
