// Pictures are named relative to the project folder on disk and at the folder's asset address in
// the editor, so a project moved, renamed or copied keeps showing them.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useEditorStore } from "../../stores/editorStore";
import { freshProjectStores, moveFolder, projectStoreHarness } from "../../test/projectStoreHarness";
import { getAssetUrl } from "./fileSystem";
import { localPictures, portablePictures } from "./pictureAddresses";

const editor = () => useEditorStore.getState();
const dec = new TextDecoder();
const img = (src: string) => `<p><img src="${src}" alt="Map"></p>`;

describe("picture addresses", () => {
  const here = "/books/Sea Road";
  const url = (relative: string) => getAssetUrl(here, relative);
  it.each([
    ["a picture of the project", url("assets/images/map.png"), "assets/images/map.png"],
    ["a name with spaces and accents", url("assets/images/quay at dawn é.png"), "assets/images/quay%20at%20dawn%20%C3%A9.png"],
    ["a file of another folder", getAssetUrl("/elsewhere", "map.png"), getAssetUrl("/elsewhere", "map.png")],
    ["a folder whose name begins alike", getAssetUrl("/books/Sea Roads", "map.png"), getAssetUrl("/books/Sea Roads", "map.png")],
    ["the web", "https://example.com/map.png", "https://example.com/map.png"],
    ["inline data", "data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="],
  ])("%s: on disk as written here, and back as it was", (_name, memory, disk) => {
    expect(portablePictures(img(memory), here)).toBe(img(disk));
    expect(localPictures(img(disk), here)).toBe(img(memory));
  });

  it.each([
    ["a project moved since", getAssetUrl("/old/place", "assets/images/map.png"), url("assets/images/map.png")],
    ["a picture in a folder of the images", getAssetUrl("/old/place", "assets/images/maps/coast.png"), url("assets/images/maps/coast.png")],
    ["a file that was never the project's", getAssetUrl("/old/place", "pictures/map.png"), getAssetUrl("/old/place", "pictures/map.png")],
    ["a path that climbs out", "../secret.png", "../secret.png"],
    ["an absolute path", "/etc/map.png", "/etc/map.png"],
  ])("%s: read as %s", (_name, disk, memory) => {
    expect(localPictures(img(disk), here)).toBe(img(memory));
  });

  it("leaves text without pictures and every other attribute alone", () => {
    const html = `<p>asset://localhost/books/Sea%20Road/x is text</p><p><img alt="a" src='${url("assets/images/a.png")}' title="t"></p>`;
    expect(portablePictures(html, here)).toBe(`<p>asset://localhost/books/Sea%20Road/x is text</p><p><img alt="a" src='assets/images/a.png' title="t"></p>`);
    expect(portablePictures(html, null)).toBe(html);
  });
});

beforeEach(freshProjectStores);
afterEach(() => vi.restoreAllMocks());

describe("a project with a picture", () => {
  it("saves it relative to the folder and shows it again after the folder is moved", async () => {
    const h = projectStoreHarness();
    expect(await h.store.getState().createProject("Winter", "/books/winter")).toBe(true);
    h.fake.files.set("/books/winter/assets/images/map.png", new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
    const sceneId = editor().scenes[0]!.id;
    editor().updateSceneContent(sceneId, `<p>North.</p><p><img src="${getAssetUrl("/books/winter", "assets/images/map.png")}" alt="The map"></p>`, 1);
    await h.store.getState().save("all");
    const file = `content/body/${editor().chapters[0]!._dirname}/${editor().scenes[0]!._filename}`;
    expect(dec.decode(h.fake.files.get(`/books/winter/${file}`)!)).toContain("![The map](assets/images/map.png)");
    await h.store.getState().closeProject();

    // Another program renames the folder: every file and folder goes along.
    moveFolder(h.fake, "/books/winter", "/books/moved");
    h.answers.push("/books/moved");
    expect(await h.store.getState().openProject()).toBe(true);
    expect(editor().scenes[0]!.content).toContain(`src="${getAssetUrl("/books/moved", "assets/images/map.png")}"`);
  });
});
