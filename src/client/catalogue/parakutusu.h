#pragma once
// A one-line numeric box for money and rates: shows its value as "#,###,##0.00" in the display
// locale (with an optional suffix such as " TL") and, when editable, reads back what the user
// typed.

#include <QLineEdit>

#include <optional>

namespace korvan::client {

class ParaKutusu : public QLineEdit
{
    Q_OBJECT
public:
    explicit ParaKutusu(QWidget *parent = nullptr);

    void setSonEk(const QString &sonEk); // " TL"
    void setMaksimum(double maksimum);   // larger values are cut to it when editing ends

    void setDeger(double deger);
    // The value as the text reads; nullopt when the text is not a number.
    std::optional<double> okunan() const;
    // okunan(), or 0 when the text cannot be read.
    double deger() const { return okunan().value_or(0.0); }

    static std::optional<double> sayiOku(QString metin, const QString &sonEk = {});

private:
    void bicimle();

    QString m_sonEk;
    std::optional<double> m_maksimum;
};

} // namespace korvan::client
