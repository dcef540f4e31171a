#pragma once

// The program's icon: a list of animation lines with one being moved. One drawing gives the
// window's icon, the PNG sizes installed for the desktop and the scalable SVG.

#include <QByteArray>
#include <QIcon>
#include <QImage>

QImage PaintAppIcon(int size);
QByteArray AppIconSvg();
QIcon AppIcon();
