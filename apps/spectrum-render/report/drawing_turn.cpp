/*
 * Keeps one mutex for the whole process, made on first use.
 */
#include "apps/spectrum-render/report/drawing_turn.h"

std::mutex& DrawingTurn() {
  static std::mutex turn;
  return turn;
}
