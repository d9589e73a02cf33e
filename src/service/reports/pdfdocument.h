#pragma once
// A printable document of the service (receipts, customer reports): a title,
// a block of labelled values, one or more tables that break across pages
// with their header repeated, and closing notes. Rendered to PDF bytes.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace korvan::service::reports {

struct PdfColumn
{
    QString caption;
    double weight = 1;       // share of the table width
    bool alignRight = false; // numbers
};

struct PdfTable
{
    QString heading; // drawn above the table; may be empty
    QList<PdfColumn> columns;
    QList<QStringList> rows;
    QStringList totals; // a closing row in bold; empty for none
    QString emptyText;  // shown instead of rows when there are none
};

struct PdfDocument
{
    QString title;
    QString subtitle;
    QList<std::pair<QString, QString>> fields; // "Label:" value lines under the title
    QList<PdfTable> tables;
    QStringList notes; // paragraphs after the tables
    bool landscape = false;
};

// The document as a complete PDF file. Safe to call from any thread.
QByteArray renderPdf(const PdfDocument &doc);
// The same pages as pictures (for previews and checks of the layout).
QList<QImage> renderImages(const PdfDocument &doc, int dpi = 100);

// Money and quantity texts as printed: 1.234,50 (Turkish grouping).
QString money(double v);
QString quantity(double v);

} // namespace korvan::service::reports
