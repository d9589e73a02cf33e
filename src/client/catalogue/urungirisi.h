#pragma once
// Item entry from the stock, new-item and campaign lists and from a basket line: one item never
// takes two basket lines, so an item already in the basket opens its line for a change.

#include "catalogue/kalemgirisi.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QWidget;

namespace korvan::client {

class DataSet;
class Grid;
class Sepet;

class UrunGirisi : public QObject
{
    Q_OBJECT
public:
    UrunGirisi(Sepet &sepet, QWidget *pencere, QObject *parent = nullptr);

    // The double-click handler of a list: the focused row's item, added or changed.
    void ListedenGir(Grid &grid, DataSet &liste, GirisKaynagi kaynak);

    // The openers; the list or the basket is positioned on the row already.
    void ListedenEkle(DataSet &liste, GirisKaynagi kaynak);
    void SepetSatiriDegistir(int sirano);
    // "Fiyat Değiştir" of the basket (user type 2).
    void SatirFiyatiDegistir(int sirano);

    // Shows a dialog modally and returns its result; tests may replace it.
    std::function<int(QDialog &)> dialogGoster;

private:
    int goster(QDialog &d);

    Sepet &m_sepet;
    QPointer<QWidget> m_pencere;
};

} // namespace korvan::client
