// Makes the engine's CMYK input profile (ICC 2.1, CMYK to Lab, one perceptual A2B0 table of the
// 16-bit lookup-table type: identity matrix, input curves of 48 entries, a grid of 6 points per
// input, output curves of 2 entries) and writes it as a C++ array.
//
// The ink model: the eight overprints of cyan, magenta and yellow on coated paper, mixed by
// Demichel's area weights in Yule-Nielsen space (n = 2); black darkens the result as a neutral
// ink of its own.
//
// usage: setmark_make_cmyk_profile OUT.cpp
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Lab (D50) of paper, C, M, Y, MY, CY, CM and CMY, in that order; black's solid is L 16.
constexpr double kPrimaries[8][3] = {
    {95.0, 0.0, -2.0}, {55.0, -37.0, -50.0}, {48.0, 74.0, -3.0}, {89.0, -5.0, 93.0},
    {47.0, 68.0, 48.0}, {50.0, -65.0, 27.0}, {24.0, 22.0, -46.0}, {23.0, 0.0, 0.0},
};
constexpr double kBlackL = 16.0;
constexpr double kYuleNielsen = 2.0;

std::array<double, 3> xyz_of_lab(double L, double a, double b) {
  cmsCIELab lab{L, a, b};
  cmsCIEXYZ xyz;
  cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
  return {xyz.X, xyz.Y, xyz.Z};
}

// One CMYK colour (fractions) to Lab.
cmsCIELab ink_to_lab(double c, double m, double y, double k) {
  // Demichel weights of the eight primaries, in the order of kPrimaries.
  const double w[8] = {
      (1 - c) * (1 - m) * (1 - y), c * (1 - m) * (1 - y), (1 - c) * m * (1 - y), (1 - c) * (1 - m) * y,
      (1 - c) * m * y,             c * (1 - m) * y,       c * m * (1 - y),       c * m * y,
  };
  std::array<double, 3> mixed{0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    auto p = xyz_of_lab(kPrimaries[i][0], kPrimaries[i][1], kPrimaries[i][2]);
    for (int j = 0; j < 3; ++j) mixed[j] += w[i] * std::pow(p[j], 1 / kYuleNielsen);
  }
  // Black as a neutral ink over the mix, its solid darkening to kBlackL over paper.
  const double paper_y = xyz_of_lab(kPrimaries[0][0], 0, 0)[1];
  const double black_y = xyz_of_lab(kBlackL, 0, 0)[1];
  const double t = (1 - k) + k * std::pow(black_y / paper_y, 1 / kYuleNielsen);
  cmsCIEXYZ xyz{std::pow(mixed[0] * t, kYuleNielsen), std::pow(mixed[1] * t, kYuleNielsen), std::pow(mixed[2] * t, kYuleNielsen)};
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
  return lab;
}

int sample(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  cmsCIELab lab = ink_to_lab(in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0);
  cmsFloat2LabEncodedV2(out, &lab);
  return 1;
}

cmsToneCurve* identity_curve(int entries) {
  std::vector<cmsUInt16Number> table(entries);
  for (int i = 0; i < entries; ++i) table[i] = cmsUInt16Number(std::lround(i * 65535.0 / (entries - 1)));
  return cmsBuildTabulatedToneCurve16(nullptr, entries, table.data());
}

bool fail(const char* what) {
  std::fprintf(stderr, "setmark_make_cmyk_profile: %s\n", what);
  return false;
}

bool make(std::vector<unsigned char>& bytes) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  if (!profile) return fail("no profile");
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);

  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLU* rights = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "Setmark CMYK");
  cmsMLUsetASCII(rights, "en", "US", "Public domain");
  bool ok = cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
            cmsWriteTag(profile, cmsSigCopyrightTag, rights) &&
            cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLUfree(description);
  cmsMLUfree(rights);
  if (!ok) return fail("cannot write the text tags");

  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  cmsToneCurve* in_curves[4] = {identity_curve(48), identity_curve(48), identity_curve(48), identity_curve(48)};
  cmsToneCurve* out_curves[3] = {identity_curve(2), identity_curve(2), identity_curve(2)};
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 6, 4, 3, nullptr);
  ok = clut && cmsStageSampleCLut16bit(clut, sample, nullptr, 0) &&
       cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, in_curves)) &&
       cmsPipelineInsertStage(lut, cmsAT_END, clut) &&
       cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, out_curves)) &&
       cmsWriteTag(profile, cmsSigAToB0Tag, lut);
  cmsFreeToneCurveTriple(out_curves);
  for (auto* c : in_curves) cmsFreeToneCurve(c);
  cmsPipelineFree(lut);
  if (!ok) return fail("cannot write the lookup table");

  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size)) return fail("cannot size the profile");
  bytes.resize(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return fail("cannot save the profile");
  cmsCloseProfile(profile);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: setmark_make_cmyk_profile OUT.cpp"), 2;
  std::vector<unsigned char> bytes;
  if (!make(bytes)) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return fail("cannot write the output file"), 1;
  std::fprintf(out, "// Made by setmark_make_cmyk_profile at build time.\n#include <cstddef>\n\nnamespace setmark {\n");
  std::fprintf(out, "extern const unsigned char kEmbeddedCmykProfile[];\nextern const std::size_t kEmbeddedCmykProfileSize;\n");
  std::fprintf(out, "const unsigned char kEmbeddedCmykProfile[] = {");
  for (std::size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", unsigned(bytes[i]));
  std::fprintf(out, "\n};\nconst std::size_t kEmbeddedCmykProfileSize = %zu;\n}  // namespace setmark\n", bytes.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
