import { describe, expect, it } from "vitest";
import { shortenPath } from "./projectLocation";

describe("shortened project paths", () => {
  it.each([
    ["/home/ann/books/harbour", "/home/ann", "~/books/harbour"],
    ["/home/ann/a/b/c/harbour", "/home/ann", "~/…/b/c/harbour"],
    ["/home/ann", "/home/ann", "~"],
    ["/home/annabel/books/x", "/home/ann", "…/annabel/books/x"],
    ["/mnt/disk/writing/novels/harbour", "/home/ann", "…/writing/novels/harbour"],
    ["/srv/books/harbour", "/home/ann", "/srv/books/harbour"],
    ["/mnt/disk/writing/novels/harbour", null, "…/writing/novels/harbour"],
  ])("%s with home %s is %s", (path, home, shown) => {
    expect(shortenPath(path, home)).toBe(shown);
  });
});
