// Card corner detection: in four fixed windows along the card, the point
// with the largest smoothed corner weight; then the card is straightened
// next to corners 1 and 4.
#include <cmath>

#include "analysis/gtly_steps.h"

namespace tervolin {
namespace {

// A window's point of largest weight; a tie keeps the earlier point.
int BestInWindow(const float* v, CornerWindow w) {
  float best = v[w.first];
  int corner = 0;
  for (int j = w.first; j <= w.last; ++j) {
    if (v[j] > best) {  // not a number never wins
      best = v[j];
      corner = j;
    }
  }
  return corner == 0 ? w.first : corner;
}

// |a - b + offset|, formed as the straightening thresholds are.
float Gap(float a, float b, double offset = 0) {
  return static_cast<float>(std::fabs(static_cast<double>(a) - b + offset));
}

}  // namespace

float Distance(float xi, float yi, float xj, float yj) {
  const double dx = static_cast<double>(xi) - xj;
  const double dy = static_cast<double>(yi) - yj;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float CornerWeight(float xk, float yk, float xp, float yp, float xq, float yq) {
  const double a = Distance(xk, yk, xp, yp);
  const double b = Distance(xk, yk, xq, yq);
  const double c = Distance(xq, yq, xp, yp);
  const double sp = static_cast<float>((a + b + c) / 2);
  const double area = static_cast<float>(std::sqrt(std::fabs(sp * (sp - a) * (sp - b) * (sp - c))));
  const double abc = a * b * c;
  if (abc == 0 || std::isnan(abc)) return 0.0f;
  return static_cast<float>((abc / 2) * area);
}

CornerWindow CornerWindowOf(int corner, int n) {
  switch (corner) {
    case 1:
      return {n / 12, n / 6 + 1};
    case 2:
      return {n / 3 + 2, (5 * n) / 12 + 3};
    case 3:
      return {(7 * n) / 12 + 4, (8 * n) / 12 + 5};
    default:
      return {(10 * n) / 12 + 6, (11 * n) / 12 + 6};
  }
}

Corners FindCorners(GTLYState& s, const Figure& card, float* weights) {
  const int n = card.PointCount;
  const double max = card.MaxF, min = card.MinF;

  for (int k = 0; k < n; ++k) {
    s.CardX[k] = card.Points[k].W;
    const double f = card.Points[k].F;
    s.CardY[k] = static_cast<float>(((f / 100 - min / 100) / (max / 100 - min / 100)) * 0.5);
  }

  float w[kMaxCardPoints];
  for (int k = 0; k < n; ++k) {
    const int p = k == 0 ? n - 1 : k - 1;
    const int q = k == n - 1 ? 0 : k + 1;
    w[k] = CornerWeight(s.CardX[k], s.CardY[k], s.CardX[p], s.CardY[p], s.CardX[q], s.CardY[q]);
  }

  float local[kMaxCardPoints];
  float* v = weights != nullptr ? weights : local;
  for (int k = 0; k < n; ++k) {
    const double before = w[k == 0 ? n - 1 : k - 1];
    const double after = w[k == n - 1 ? 0 : k + 1];
    v[k] = static_cast<float>((before + w[k] + after) / 3);
  }

  Corners c;
  c.c1 = BestInWindow(v, CornerWindowOf(1, n));
  c.c2 = BestInWindow(v, CornerWindowOf(2, n));
  c.c3 = BestInWindow(v, CornerWindowOf(3, n));
  c.c4 = BestInWindow(v, CornerWindowOf(4, n));

  // Both thresholds are fixed before either loop moves a point. The +6 of
  // T4 lets every point of the second run through.
  const float t1 = Gap(s.CardY[c.c2], s.CardY[n / 12]);
  const float t4 = Gap(s.CardY[c.c4], s.CardY[(10 * n) / 12], 6);
  for (int j = n / 12; j <= n / 6 + 1; ++j) {
    if (!(Gap(s.CardY[c.c2], s.CardY[j]) >= t1)) {  // not a number passes
      c.c1 = j;
      s.CardY[j] = s.CardY[c.c2];
    }
  }
  for (int j = (10 * n) / 12 + 6; j <= (11 * n) / 12 + 4; ++j) {
    if (!(Gap(s.CardY[c.c3], s.CardY[j]) >= t4)) {
      c.c4 = j;
      s.CardY[j] = s.CardY[c.c3];
    }
  }
  return c;
}

}  // namespace tervolin
