// Figures as a page holds them: each rasterised figure with its GUI texture, made on the main
// thread from the pixels a worker sent, and released with the entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/compute/figure_raster.h"

namespace desktop {

// Where textures are made and released: the GUI's renderer, on the main thread only.
class TextureStore {
 public:
  virtual ~TextureStore() = default;
  // A new texture from straight-alpha RGBA pixels: linear filtering both ways, edges clamped,
  // no mipmaps. 0 when none could be made.
  virtual uint64_t create(std::string_view name, const FigureImage& image) = 0;
  virtual void release(uint64_t id) = 0;
};

// One texture, owned: moving hands it over, destroying releases it.
class FigureTexture {
 public:
  FigureTexture(TextureStore& store, uint64_t id, std::string name) : store_(&store), id_(id), name_(std::move(name)) {}
  FigureTexture(FigureTexture&& other) noexcept
      : store_(std::exchange(other.store_, nullptr)), id_(other.id_), name_(std::move(other.name_)) {}
  FigureTexture& operator=(FigureTexture&& other) noexcept {
    if (this != &other) {
      reset();
      store_ = std::exchange(other.store_, nullptr);
      id_ = other.id_;
      name_ = std::move(other.name_);
    }
    return *this;
  }
  FigureTexture(const FigureTexture&) = delete;
  FigureTexture& operator=(const FigureTexture&) = delete;
  ~FigureTexture() { reset(); }

  uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }

 private:
  void reset() {
    if (store_) store_->release(id_);
    store_ = nullptr;
  }
  TextureStore* store_;
  uint64_t id_;
  std::string name_;
};

struct FigureEntry {
  std::optional<FigureTexture> texture;  // present exactly when `image` is
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  SharedFigureImage image;
};

// One entry per figure, in order; a figure with an image gets a texture named "fig-{slug}".
std::vector<FigureEntry> upload_figure_textures(TextureStore& store, std::vector<RenderedFigure> figures);

// Textures of the window's OpenGL context; ids are OpenGL texture names.
class GlTextureStore final : public TextureStore {
 public:
  uint64_t create(std::string_view name, const FigureImage& image) override;
  void release(uint64_t id) override;
};

}  // namespace desktop
