#pragma once
// The small pictures of the catalogue grids, drawn in code: the availability status
// (imagedurum, 24 by 24), the has-a-photo mark (resim), the yes/no flags (cxImageList2) and the
// pictures of the two selection buttons (cxImageList3). The main window's status legend uses
// the status pictures too.

#include <QList>
#include <QPixmap>

namespace korvan::client {

// Index by picture number: 0 in stock, 1 special order, 2 on the way, 4 not available,
// 5 being procured, 8 call the firm; the others are unused grey dots.
const QList<QPixmap> &imagedurum();
// The picture of a DURUM value (0 "Yok" ... 5 "Tedarik Sürecinde"); null for other values.
QPixmap DurumResmi(int durum);
int durumResimNo(int durum); // -1 for an unknown value

const QList<QPixmap> &resimListesi();      // `resim`: 0 a camera
const QList<QPixmap> &evetHayirListesi();  // `cxImageList2`: 0 no (grey ring), 1 yes
const QList<QPixmap> &secimDugmeListesi(); // `cxImageList3`: 0 empty box, 1 ticked box

} // namespace korvan::client
