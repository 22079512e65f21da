// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { createMemoryHistory, RouterProvider } from "@tanstack/react-router";
import { closeToast, toastStore } from "./kit/toasts";
import { createAppRouter } from "./routes";
import { provideShellServices } from "./services";
import { tabStore } from "./tabs";

let withdraw: Array<() => void> = [];
beforeEach(() => {
  tabStore.setState({ tabs: [{ id: "home", kind: "home" }], activeId: "home" });
});
afterEach(() => {
  cleanup();
  withdraw.forEach((w) => w());
  withdraw = [];
  for (const t of toastStore.getState().toasts) closeToast(t.id);
  window.location.hash = "";
});

async function show(path: string) {
  const router = createAppRouter(createMemoryHistory({ initialEntries: [path] }));
  await act(async () => {
    render(<RouterProvider router={router} />);
    await router.load();
  });
  await act(async () => new Promise((r) => setTimeout(r, 20)));
  return router;
}

const toastTitles = () => toastStore.getState().toasts.map((t) => t.title);

describe("routes", () => {
  it("shows the not-found state with the way back home", async () => {
    await show("/no/such/page");
    expect(screen.getByRole("heading", { name: "Nothing here" })).toBeTruthy();
    expect(screen.getByText("This address is not a page in Plovik.")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Back to Home" }).getAttribute("href")).toBe("/");
  });

  it("lands a /go/ link that names no place on / with its toast", async () => {
    const router = await show("/go/nonsense");
    expect(router.state.location.pathname).toBe("/");
    expect(toastStore.getState().toasts).toEqual([expect.objectContaining({ id: "error:This link does not open a place in Plovik", type: "error" })]);
  });

  it("turns a /go/ design link into the cloud design's address, replacing the entry", async () => {
    const openCloudDesign = vi.fn();
    withdraw.push(provideShellServices({ openCloudDesign }));
    const router = await show("/go/design/Ab_9-x");
    expect(router.state.location.pathname).toBe("/f/Ab_9-x");
    expect(openCloudDesign).toHaveBeenCalledWith("Ab_9-x");
    expect(router.history.length).toBe(1);
  });

  it.each([
    ["/f/a%20b", "a b"],
    ["/f/a%20b/", "a b"],
    ["/f/plain", "plain"],
  ])("%s opens the cloud design %j", async (path, id) => {
    const openCloudDesign = vi.fn();
    withdraw.push(provideShellServices({ openCloudDesign }));
    await show(path);
    expect(openCloudDesign).toHaveBeenCalledWith(id);
  });

  it("says so when cloud designs cannot be opened in this build", async () => {
    await show("/f/x1");
    expect(toastTitles()).toEqual(["Opening cloud designs is not available yet."]);
  });

  it("opens /open with src only in the fragment", async () => {
    const openDesignFromUrl = vi.fn(async () => {});
    withdraw.push(provideShellServices({ openDesignFromUrl }));
    window.location.hash = "#src=https%3A%2F%2Fexample.com%2Fcard.html";
    await show("/open");
    expect(openDesignFromUrl).toHaveBeenCalledWith("https://example.com/card.html");
  });

  it("shows the open page with its buttons and reports a failed pick as a sentence", async () => {
    withdraw.push(provideShellServices({ pickAndImportDesign: async () => Promise.reject(new Error("bad file")) }));
    await show("/open");
    expect(screen.getByRole("heading", { name: "Open a design" })).toBeTruthy();
    expect(screen.getByText("Open a Plovik .html design, or a .fig, .pen, SVG or image file as a new design.")).toBeTruthy();
    screen.getByRole("button", { name: "Choose a file…" }).click();
    await act(async () => {
      screen.getByRole("button", { name: "Open .fig, .pen or image…" }).click();
    });
    expect(toastTitles()).toEqual(["Opening files is not available yet.", "Could not open the file as a design"]);
  });

  it("moves the address when the active tab changes", async () => {
    const router = await show("/");
    await act(async () => {
      tabStore.setState({ tabs: [{ id: "home", kind: "home" }, { id: "t1", kind: "design", fileId: "f 1" }], activeId: "t1" });
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(decodeURIComponent(router.state.location.pathname)).toBe("/f/f 1");
    await act(async () => {
      tabStore.setState({ activeId: "home" });
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(router.state.location.pathname).toBe("/");
  });

  it("keeps a tab opened before the tabs were first shown, rather than taking the start address for a way home", async () => {
    tabStore.setState({ tabs: [{ id: "home", kind: "home" }, { id: "t1", kind: "design" }], activeId: "t1" });
    const router = await show("/");
    expect(tabStore.getState().activeId).toBe("t1");
    expect(router.state.location.pathname).toBe("/design");
    expect(router.history.length).toBe(1);
    // Going to the home address afterwards is the user's way home.
    await act(async () => {
      await router.navigate({ to: "/" });
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(tabStore.getState().activeId).toBe("home");
  });

  it("loads an on-demand page with its subsystem, and is not a page without it", async () => {
    await show("/connect/cli");
    expect(screen.getByRole("heading", { name: "Nothing here" })).toBeTruthy();
    cleanup();
    const loader = vi.fn(async () => ({ default: () => <h1>Connect the CLI</h1> }));
    withdraw.push(provideShellServices({ loadConnectCLIRoute: loader }));
    await show("/connect/cli");
    expect(await screen.findByRole("heading", { name: "Connect the CLI" })).toBeTruthy();
    expect(screen.queryByRole("tablist", { name: "Tabs" })).toBeNull();
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it("hides the top bar on sign-in pages", async () => {
    await show("/");
    expect(screen.getByRole("tablist", { name: "Tabs" })).toBeTruthy();
    cleanup();
    await show("/reset-password");
    expect(screen.queryByRole("tablist", { name: "Tabs" })).toBeNull();
  });
});
