#pragma once

#include <QString>

// Plain message text as simple rich text for printing: quote levels and the signature in
// their colours, links as anchors (with colours only), white space kept, tabs expanded and
// lines wrapped at width columns when wrap is set.
QString textToHtml(const QString &text, bool useColours, bool wrap, int width);
