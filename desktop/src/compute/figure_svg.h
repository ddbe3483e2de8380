// Rewriting a figure's SVG text before it is drawn: coordinates clamped or far polylines
// clipped, so no number in a figure makes the rasteriser work without bound, and the dark
// theme's lighter greys.
#pragma once

#include <string>
#include <string_view>

namespace desktop {

// The geometry attributes of the document with their numbers bounded: straight "M"/"L" paths
// that reach far outside the 520 by 340 figure are clipped to a box 4000 around it, every other
// number of a listed attribute is clamped to +-100000 ("0" for one beyond the double range).
std::string sanitise_figure_svg(std::string_view svg);

// The number clamp over one attribute value.
std::string clamp_numbers(std::string_view value);

// The path rule over one "d" value: clipped when it is an absolute polyline with a coordinate
// beyond 3000, unchanged when it is one within, clamped otherwise.
std::string sanitise_path(std::string_view d);

// The figure stylesheet's three neutral greys made lighter for a dark background; the series
// colours and any alpha digits after a grey stay.
std::string darken_figure_svg(std::string svg);

}  // namespace desktop
