import QtQuick 2.15
import QtGraphicalEffects 1.15

// The tint of an ImageBox, in a file of its own: only a tinted symbol loads the effects module, so
// the first screen and the result pages, drawn in their colours, do without it.
ColorOverlay {
    cached: true
}
