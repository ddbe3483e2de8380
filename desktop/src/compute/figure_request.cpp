// The figure request of a compute and the drawing of the figures it answers.
#include "desktop/compute/figure_request.h"

#include "desktop/compute/engine_calls.h"
#include "ov/json/json.h"

namespace desktop {
namespace {

// The planner makes at most four; more in an answer are not drawn.
constexpr size_t MAX_FIGURES = 4;

std::string member_text(const ov::json::Value& object, std::string_view key) {
  const ov::json::Value* v = object.find(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

}  // namespace

std::vector<RenderedFigure> draw_figure_answer(std::string_view answer_text, bool dark, float scale) {
  std::vector<RenderedFigure> figures;
  auto answer = ov::json::read(answer_text);
  if (!answer || !answer->is_array()) return figures;
  for (const ov::json::Value& item : answer->as_array()) {
    if (figures.size() == MAX_FIGURES) break;
    RenderedFigure figure;
    figure.svg = member_text(item, "svg");
    figure.slug = member_text(item, "slug");
    figure.title = member_text(item, "title");
    figure.caption = member_text(item, "caption");
    if (std::optional<FigureImage> image = render_figure(figure.svg, dark, scale))
      figure.image = std::make_shared<const FigureImage>(*std::move(image));
    figures.push_back(std::move(figure));
  }
  return figures;
}

std::vector<RenderedFigure> compute_figures(const ov::engine::Pack& (*accessor)(), std::string_view request_text,
                                            bool dark, float scale) {
  const ov::engine::Pack& pack = accessor();
  // The engine's figure entry reads the request, takes the outcome this thread's compute left
  // for the same request, and plans at most four figures.
  std::string answer = figure_answer_text(pack, request_text);
  return draw_figure_answer(answer, dark, scale);
}

}  // namespace desktop
