import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Badge } from "./Badge";
import { Button, buttonClasses } from "./Button";
import { Select, computeSelectPosition } from "./Select";

afterEach(cleanup);

describe("Button", () => {
  const cases: [string, Parameters<typeof buttonClasses>[0], string[], string[]][] = [
    ["primary by default", {}, ["ui-btn-primary", "ui-btn-md"], []],
    ["icon keeps its colours under lookatme", { variant: "icon", intent: "lookatme" }, ["ui-btn-icon"], ["ui-intent-lookatme"]],
    ["icon takes danger", { variant: "icon", intent: "danger" }, ["ui-intent-danger"], []],
    ["secondary takes lookatme", { variant: "secondary", intent: "lookatme" }, ["ui-intent-lookatme"], []],
    ["toggle active with tab intent", { variant: "toggle", active: true, intent: "tab" }, ["ui-btn-active", "ui-intent-tab"], []],
    ["caller's class comes last", { className: "mine", highlight: true }, ["ui-btn-highlight"], []],
  ];
  it.each(cases)("%s", (_name, props, present, absent) => {
    const classes = buttonClasses(props).split(" ");
    for (const c of present) expect(classes).toContain(c);
    for (const c of absent) expect(classes).not.toContain(c);
    if (props.className) expect(classes.at(-1)).toBe(props.className);
  });

  it("marks toggles with data-active and passes unknown attributes on", () => {
    render(
      <>
        <Button variant="toggle" active data-onboarding="settings">A</Button>
        <Button variant="toggle">B</Button>
        <Button>C</Button>
      </>,
    );
    expect(screen.getByText("A").getAttribute("data-active")).toBe("true");
    expect(screen.getByText("A").getAttribute("data-onboarding")).toBe("settings");
    expect(screen.getByText("B").getAttribute("data-active")).toBe("false");
    expect(screen.getByText("C").hasAttribute("data-active")).toBe(false);
  });
});

describe("Badge", () => {
  it("drops its default tint when the caller gives a text colour", () => {
    render(
      <>
        <Badge style={{ color: "red" }}>own</Badge>
        <Badge>plain</Badge>
        <Badge variant="kbd" style={{ color: "red" }}>key</Badge>
      </>,
    );
    expect(screen.getByText("own").className).not.toContain("ui-badge-tinted");
    expect(screen.getByText("plain").className).toContain("ui-badge-tinted");
    expect(screen.getByText("key").className).toContain("ui-badge-tinted");
  });
});

describe("Select", () => {
  const options = (
    <>
      <optgroup label="Group">
        <option value="a">Alpha</option>
        <option value="b" data-description="the second">Beta</option>
      </optgroup>
      <option value="c" disabled>Gamma</option>
    </>
  );

  it("shows an empty trigger for a value no option has", () => {
    render(<Select value="zzz" aria-label="pick">{options}</Select>);
    expect(screen.getByRole("button", { name: "pick" }).textContent).toBe("");
  });

  it("lists headings and options, calls onChange for the selected one again, ignores disabled ones", () => {
    const onChange = vi.fn();
    render(<Select value="a" onChange={onChange} aria-label="pick">{options}</Select>);
    fireEvent.click(screen.getByRole("button", { name: "pick" }));
    expect(screen.getByText("Group")).toBeTruthy();
    expect(screen.getByText("the second")).toBeTruthy();
    fireEvent.click(screen.getByRole("option", { name: /Alpha/ }));
    expect(onChange).toHaveBeenLastCalledWith({ target: { value: "a" } });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "pick" }));
    fireEvent.click(screen.getByRole("option", { name: /Gamma/ }));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("listbox")).toBeTruthy();
  });

  it("closes on Escape and on a press outside", () => {
    render(<Select value="a" aria-label="pick">{options}</Select>);
    fireEvent.click(screen.getByRole("button", { name: "pick" }));
    act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "pick" }));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  const viewport = { width: 1000, height: 800 };
  const positions: [string, Parameters<typeof computeSelectPosition>, Partial<ReturnType<typeof computeSelectPosition>>][] = [
    ["below with room", [{ left: 100, top: 100, bottom: 130, width: 200 }, viewport, 5, false], { placement: "below", top: 134, left: 100, width: 200 }],
    ["eleven options near the bottom go above", [{ left: 100, top: 600, bottom: 630, width: 200 }, viewport, 11, false], { placement: "above", bottom: 204 }],
    ["narrow trigger gets 180 px", [{ left: 10, top: 10, bottom: 40, width: 90 }, viewport, 2, false], { width: 180, left: 10 }],
    ["pushed left from the right edge", [{ left: 900, top: 10, bottom: 40, width: 150 }, viewport, 2, false], { left: 812 }],
    ["descriptions make rows taller", [{ left: 0, top: 500, bottom: 530, width: 200 }, viewport, 6, true], { placement: "above", left: 8 }],
  ];
  it.each(positions)("places the list: %s", (_name, args, expected) => {
    expect(computeSelectPosition(...args)).toMatchObject(expected);
  });
});
