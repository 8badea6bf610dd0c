#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

// The first-start page (serial-number entry) and the English on-screen keyboard over it, as a
// finger finds them in a capture of the 480 x 800 window. The page keeps its layout whatever the
// keyboard's height.
namespace FirstStartPage {

const QColor kAccent(0x00, 0xad, 0xd7);
// A button that cannot act is flat grey; the small error text is the light red.
const QColor kDisabled(0x3d, 0x3d, 0x3d);
const QColor kError(0xff, 0x79, 0x61);
const QColor kKey(56, 53, 51);

const QPoint kBeside(240, 200);
const QPoint kField(240, 415);
const QRect kHint(60, 345, 360, 50);
const QRect kSaveWhileInvalid(100, 420, 280, 40);
const QRect kSaveWhenValid(100, 390, 280, 35);
const QPoint kSave(240, 405);

// The keyboard's top edge: the first all-black row with keys below it, or -1 while it is down.
int keyboardTop(const QImage& capture);
// A key of the panel: four rows share its height; ten keys a row across the width, 40 px apart.
QPoint key(int top, int row, int x);
// The digits' row of the symbols layer: 1 to 9, then 0.
QPoint digitKey(int top, int digit);
// The confirmation's Yes button (the field's accent underline above it is only 2 px): its top row, or -1.
int yesButtonTop(const QImage& capture);

} // namespace FirstStartPage
