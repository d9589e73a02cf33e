#pragma once
// A radio group whose options each carry an id (delivery options, cargo types).

#include <QGroupBox>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace korvan::client {

class SecenekGrubu : public QGroupBox
{
    Q_OBJECT
public:
    explicit SecenekGrubu(const QString &baslik, QWidget *parent = nullptr);

    void temizle();
    void ekle(const QString &metin, int kimlik);
    int sayi() const;
    QRadioButton *secenek(int index) const;

    int seciliIndex() const; // -1 when none
    void setSeciliIndex(int index);
    int seciliKimlik() const; // the selected option's id; 0 when none
    QString seciliMetin() const;

signals:
    void tiklandi(); // the user clicked an option

private:
    QButtonGroup *m_grup;
    QGridLayout *m_yerlesim;
    QList<QRadioButton *> m_secenekler;
    QList<int> m_kimlikler;
};

} // namespace korvan::client
