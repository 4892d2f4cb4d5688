import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { usePersistenceStore } from "../../stores/persistenceStore";
import { RecentProjects } from "./RecentProjects";
import { rememberHomeFolder } from "./projectLocation";

afterEach(cleanup);

describe("the recent projects of the start screen", () => {
  it("are headed Open Recent Projects, with the title and the short path", async () => {
    await rememberHomeFolder(async () => "/home/ann");
    usePersistenceStore.setState({ getRecentProjects: async () => [{ path: "/home/ann/Books/Novels/winter-tale", lastOpened: 1, title: "Winter Tale" }] });
    render(<RecentProjects />);
    expect((await screen.findByRole("heading")).textContent).toBe("Open Recent Projects");
    expect(screen.getByText("Winter Tale")).toBeTruthy();
    expect(screen.getByText("~/Books/Novels/winter-tale")).toBeTruthy();
  });
});
