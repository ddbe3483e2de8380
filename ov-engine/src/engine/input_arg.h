// A procedure input as the engine has coerced it; the runtime only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ov::engine {

struct Edge {
  std::string from;
  std::string to;
  std::optional<double> weight;
};

struct InputArg {
  struct Number {
    double value;
  };
  struct Integer {
    int64_t value;
  };
  struct Text {
    std::string value;
  };
  struct Boolean {
    bool value;
  };
  struct Vector {
    std::vector<double> values;
  };
  struct Matrix {
    std::vector<std::vector<double>> rows;
  };
  struct Edges {
    std::vector<Edge> edges;
  };
  // The variants in their order.
  std::variant<Number, Integer, Text, Boolean, Vector, Matrix, Edges> value;
};

}  // namespace ov::engine
