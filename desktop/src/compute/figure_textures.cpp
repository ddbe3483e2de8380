// Uploading a reply's figures as textures, and the OpenGL texture store behind them.
#include "desktop/compute/figure_textures.h"

#include <GL/gl.h>

namespace desktop {

std::vector<FigureEntry> upload_figure_textures(TextureStore& store, std::vector<RenderedFigure> figures) {
  std::vector<FigureEntry> entries;
  entries.reserve(figures.size());
  for (RenderedFigure& figure : figures) {
    FigureEntry entry;
    if (figure.image) {
      // The texture keeps this name; GlTextureStore itself ignores it.
      std::string name = "fig-" + figure.slug;
      // create returns 0 on failure; the image is then dropped, so an entry has a texture exactly
      // when it has an image.
      if (uint64_t id = store.create(name, *figure.image))
        entry.texture.emplace(store, id, std::move(name));
      else
        figure.image.reset();  // a texture for every image, so no image without one
    }
    entry.slug = std::move(figure.slug);
    entry.title = std::move(figure.title);
    entry.caption = std::move(figure.caption);
    entry.svg = std::move(figure.svg);
    entry.image = std::move(figure.image);
    entries.push_back(std::move(entry));
  }
  return entries;
}

uint64_t GlTextureStore::create(std::string_view, const FigureImage& image) {
  // Pixels must be width × height × 4 bytes, e.g. 707200 for 520 by 340; any other size, or a zero
  // side, makes no texture.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t{image.width} * image.height * 4) return 0;
  GLint previous = 0;
  // The current binding is saved here and restored before returning, so the GUI's own texture
  // binding is left as found.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Straight alpha as it is: the toolkit blends with source alpha.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return id;
}

void GlTextureStore::release(uint64_t id) {
  // Ids come from create, which returns OpenGL names, so narrowing back gives the same name.
  GLuint name = static_cast<GLuint>(id);
  glDeleteTextures(1, &name);
}

}  // namespace desktop
