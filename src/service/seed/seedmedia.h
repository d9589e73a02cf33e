#pragma once
// Files the demo data carries: drawn pictures, a GIF banner, PDF, Office and
// ZIP files. Everything is built from its inputs alone, so the same inputs
// give the same bytes. Drawing text needs a QGuiApplication.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace korvan::service::seed {

enum class PartShape { Disc, Pad, Cylinder, Box, Ring, Lamp };

// A product photo stand-in: the part drawn as a simple shape with its name and brand.
QByteArray partPicture(const QString &name, const QString &brand, PartShape shape,
                       const QColor &accent);

// A poster (opening screen, announcement, catalogue cover) as JPEG.
QByteArray posterPicture(const QString &title, const QString &subtitle, const QColor &accent,
                         int width, int height, const char *format = "JPEG");

// GIF89a of the frames (looping when more than one); colours are reduced to
// a fixed 64-colour palette. delay in 1/100 s.
QByteArray encodeGif(const QList<QImage> &frames, int delay);
QByteArray bannerGif(const QStringList &texts, const QColor &accent);

// A ZIP archive of (name, bytes), deflated, with a fixed timestamp.
QByteArray zipArchive(const QList<QPair<QString, QByteArray>> &files);

// Minimal but valid Office Open XML files.
QByteArray xlsxWorkbook(const QString &sheetName, const QList<QVariantList> &rows);
QByteArray docxDocument(const QStringList &paragraphs);

// A PDF with a title and lines of text (tables as tab-separated lines).
QByteArray pdfDocument(const QString &title, const QStringList &lines);

} // namespace korvan::service::seed
