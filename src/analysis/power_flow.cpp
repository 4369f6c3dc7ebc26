// Power flow of a mode from its ideal speed and torque solutions.
//
// engaged set -> solveModeSpeeds (w, input at 1) and solveModeTorques (unit torque on O,
// the output torque unknown) -> member torques t, -k·t, (k - 1)·t (a clutch: t, -t, -t)
// -> member powers, meshing powers, circulating power, first-order efficiency.
#include "analysis/power_flow.h"

#include <cmath>
#include <cstdio>

#include "analysis/analysis_records.h"
#include "common/cp866.h"

namespace analysis {

namespace {

// The torque factor of a mechanism spread over its three members, as the torque system
// writes its columns.
OneBased<float, 3> memberTorques(float k, float t) {
  OneBased<float, 3> m{};
  m[1] = t;
  if (k == 1.0f) {
    m[2] = -t;
    m[3] = -t;
  } else {
    m[2] = -k * t;
    m[3] = (k - 1.0f) * t;
  }
  return m;
}

bool isPlanetary(const SchemeTopology& topology, int p) {
  for (int j = 1; j <= topology.planetaryCount; ++j)
    if (topology.planetaryMechanisms[j] == p) return true;
  return false;
}

std::string letterOf(const SchemeTopology& topology, std::int16_t element) {
  const std::string letter = cp866::toUtf8(std::string(1, topology.elementLetters[element]));
  return element > topology.linkCount ? std::string("C").append(letter) : letter;
}

}  // namespace

bool modeSpeeds(const SchemeTopology& topology, const EngagedSet& engaged, SolverVector& speeds) {
  SolverMatrix a{};
  speeds = SolverVector{};
  return solveModeSpeeds(topology.elementCount, 1, topology.mechanismElements, topology.mechanismCount,
                         topology.engagedPerMode, engaged, topology.mechanismK, a, speeds) == 0;
}

ModePowerFlow modePowerFlow(const SchemeTopology& topology, const EngagedSet& engaged, float ratio) {
  if (ratio == 0.0f || ratioUndefined(ratio)) return {};
  for (int e = 1; e <= topology.engagedPerMode; ++e)
    if (engaged[e] == 2) return {};  // the output is held
  SolverVector w{};
  if (!modeSpeeds(topology, engaged, w)) return {};
  SolverMatrix a{};
  SolverVector t{};
  std::int16_t direction = 1;
  if (solveModeTorques(topology.elementCount, 1, 2, topology.mechanismElements, topology.mechanismCount,
                       topology.engagedPerMode, engaged, topology.mechanismK, a, t, direction) != 0)
    return {};
  return powerFlowOf(topology, w, t);
}

ModePowerFlow powerFlowOf(const SchemeTopology& topology, const SolverVector& w, const SolverVector& t) {
  ModePowerFlow flow;
  flow.transmits = true;
  flow.mechanismCount = topology.mechanismCount;
  float loss = 0.0f;
  for (int p = 1; p <= topology.mechanismCount; ++p) {
    MechanismPower& m = flow.mechanisms[p];
    m.torque = memberTorques(topology.mechanismK[p], t[p]);
    for (int j = 1; j <= 3; ++j) {
      const std::int16_t element = topology.mechanismElements[p][j];
      m.speed[j] = w[element];
      m.power[j] = m.torque[j] * m.speed[j];
      if (element == 1) flow.inputPower += m.power[j];
      if (element == 2) flow.outputPower += m.power[j];
      flow.circulating = std::fmax(flow.circulating, std::fabs(m.power[j]));
    }
    m.planetary = isPlanetary(topology, p);
    if (m.planetary) {
      m.meshing = m.torque[1] * (m.speed[1] - m.speed[3]);
      loss += (1.0f - topology.mechanismEfficiency[p]) * std::fabs(m.meshing);
    }
  }
  flow.circulates = flow.circulating > 1.0f + CIRCULATION_TOLERANCE;
  flow.estimatedEfficiency = 1.0f - loss;
  return flow;
}

std::string engagedElementLabel(const SchemeTopology& topology, std::int16_t element) {
  return (element <= topology.linkCount ? "T" : "") + letterOf(topology, element);  // T: a brake
}

std::string engagedLabel(const SchemeTopology& topology, const EngagedSet& engaged) {
  std::string label;
  for (int e = 1; e <= topology.engagedPerMode; ++e) label += engagedElementLabel(topology, engaged[e]);
  return label;
}

std::string memberLetters(const SchemeTopology& topology, int p, const char* separator) {
  std::string s;
  for (int j = 1; j <= 3; ++j) {
    if (j > 1) s += separator;
    s += letterOf(topology, topology.mechanismElements[p][j]);
  }
  return s;
}

namespace {

// A figure of the table in `width` characters, with at least one blank before it so that
// it never runs into its neighbour: four decimals while they fit, fewer for a large value
// and the exponent form beyond, as the report's own eight-character value does. What
// rounds to zero is printed without a sign.
std::string figure(int width, double value) {
  if (std::fabs(value) < 5e-5) value = 0.0;
  char buffer[48];
  auto fits = [&](const char* pattern, int digits) {
    const int n = std::snprintf(buffer, sizeof buffer, pattern, width, digits, value);
    return n == width && buffer[0] == ' ';
  };
  for (int decimals = 4; decimals >= 0; --decimals)
    if (fits("%*.*f", decimals)) return buffer;
  for (int digits = 3; digits >= 0; --digits)
    if (fits("%*.*e", digits)) return buffer;
  return std::string(" ") + buffer;  // wider than its column, but apart
}

void trimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

std::vector<std::string> modeLines(const SchemeTopology& topology, const AnalysisResults& results, int i,
                                   const ModePowerFlow& flow) {
  std::vector<std::string> lines;
  std::string head = std::string("Режим ").append(i < 10 ? " " : "").append(std::to_string(i));
  head.append("  ").append(engagedLabel(topology, results.modeEngaged[i]));
  if (!flow.transmits) {
    lines.push_back(head + "  мощность не передаётся");
    return lines;
  }
  head += "  i =" + figure(10, results.modeRatio[i]) + "  КПД" + figure(7, results.modeEfficiency[i]) +
          "  оценка" + figure(7, flow.estimatedEfficiency) + "  Pmax" + figure(8, flow.circulating);
  if (flow.circulates) head += "  циркуляция";
  lines.push_back(head);
  lines.push_back("  мех.  звенья           P(I)    P(II)   P(III) P зацепл.");
  for (int p = 1; p <= flow.mechanismCount; ++p) {
    const MechanismPower& m = flow.mechanisms[p];
    std::string line = "   " + cp866::toUtf8(std::string(1, mechanismName(topology, p))) + "    ";
    std::string members = memberLetters(topology, p);
    while (cp866::fromUtf8Lossy(members).size() < 12) members += ' ';
    line += members;
    for (int j = 1; j <= 3; ++j) line += figure(9, m.power[j]);
    line += m.planetary ? figure(10, m.meshing) : "         -";
    trimRight(line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> powerTableLines(const SchemeTopology& topology, const AnalysisResults& results) {
  std::vector<std::string> lines{
      "Потоки мощности: мощность на входе O равна 1; P = T*w, плюс - в механизм;",
      "P зацепл. = T(I)*(w(I) - w(водила)); Pmax - наибольшая |P| звена;",
      "оценка КПД = 1 - сумма (1 - КПД мех.)*|P зацепл.|; циркуляция: Pmax > 1.001"};
  for (int i = 1; i <= results.analysedModeCount; ++i) {
    lines.emplace_back();
    for (std::string& l : modeLines(topology, results, i, results.records.powerFlows[i]))
      lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace analysis
