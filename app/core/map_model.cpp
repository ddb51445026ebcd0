/*
 * Sets a text annotation's default face name and looks up layer and point names by index, with a
 * fallback when the index lies outside the table.
 */
#include "core/map_model.h"

#include <cstring>

namespace qv {

TTEXT::TTEXT() {
  static const char kFace[] = "宋体";
  std::memcpy(faceName, kFace, sizeof kFace);
}

const std::string& MapModel::DxfLayerName(int32_t layer) const {
  static const std::string kZero = "0";
  if (layer < 0 || layer >= kMaxLayers || LayerNames[layer].empty()) return kZero;
  return LayerNames[layer];
}

std::string MapModel::PointName(int32_t nameIndex) const {
  if (nameIndex < 0 || nameIndex >= kMaxNames) return std::string();
  return NameList16[nameIndex];
}

}  // namespace qv
