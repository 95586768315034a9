#pragma once
// The client's own pictures, drawn in code: the frame around the main window
// and the tile behind the menus.
#include <QImage>

namespace client {

enum class FramePiece {
    CornerTopLeft,
    CornerTopRight,
    CornerBottomLeft,
    CornerBottomRight,
    EdgeTop,
    EdgeBottom,
    EdgeLeft,
    EdgeRight,
};

QImage FramePicture(FramePiece piece);  // 50 x 50
QImage MenuBackgroundTile();            // 40 x 40

}  // namespace client
