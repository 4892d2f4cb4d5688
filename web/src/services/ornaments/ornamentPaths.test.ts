import { describe, expect, it } from "vitest";
import { isSafeGlobalOrnamentPath, isSafeProjectOrnamentPath, ornamentFileName, projectAssetUrl } from "./ornamentPaths";

describe("ornament paths", () => {
  it.each([
    ["assets/ornaments/img-a1b2c3d4.png", true],
    ["assets/ornaments/My Leaf.svg", true],
    ["assets/ornaments/../project.json", false],
    ["assets/ornaments/..", false],
    ["assets/ornaments/", false],
    ["assets/ornaments/sub/x.png", false],
    ["assets/ornaments\\..\\x.png", false],
    ["assets/ornaments/c:x.png", false],
    ["/etc/passwd", false],
    ["C:/Windows/x.png", false],
    ["../assets/ornaments/x.png", false],
    ["assets/x.png", false],
    ["assets/ornaments/x\u0000.png", false],
    [42, false],
  ])("project path %j is safe: %s", (path, safe) => {
    expect(isSafeProjectOrnamentPath(path)).toBe(safe);
  });

  it.each([
    ["/home/a/.config/proselane/ornaments/global-img-1.png", true],
    ["C:\\Users\\a\\AppData\\proselane\\ornaments\\global-img-1.png", true],
    ["/home/a/.config/proselane/ornaments/../proselane-settings.json", false],
    ["/home/a/.config/proselane/ornaments/sub/x.png", false],
    ["/home/a/.config/proselane/ornaments-other/x.png", false],
    ["/etc/passwd", false],
  ])("global path %s is safe: %s", (path, safe) => {
    const dir = path.startsWith("C:") ? "C:\\Users\\a\\AppData\\proselane\\ornaments" : "/home/a/.config/proselane/ornaments";
    expect(isSafeGlobalOrnamentPath(path, dir)).toBe(safe);
  });

  it("builds file names only from plain ids", () => {
    expect(ornamentFileName("global-img-a1b2c3d4", "png")).toBe("global-img-a1b2c3d4.png");
    expect(ornamentFileName("../x", "png")).toBeNull();
    expect(ornamentFileName("..", "")).toBeNull();
  });

  it("percent-encodes the whole file path into the asset address", () => {
    expect(projectAssetUrl("/home/a/My Book", "assets/ornaments/x.png")).toBe(
      "asset://localhost/%2Fhome%2Fa%2FMy%20Book%2Fassets%2Fornaments%2Fx.png",
    );
  });
});
