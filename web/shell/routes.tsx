import { lazy, Suspense, useEffect, useRef, useSyncExternalStore, type ComponentType, type LazyExoticComponent } from "react";
import { createRootRoute, createRoute, createRouter, Outlet, useNavigate, useParams, useRouter, useRouterState, useSearch, type RouterHistory } from "@tanstack/react-router";
import { useStore } from "zustand";
import { FileSearch } from "lucide-react";
import { LazyDialogs } from "./dialogs";
import { hostPresent } from "./env";
import { JobsPanel } from "./jobs/panel";
import { Button } from "./kit/button";
import { EmptyState } from "./kit/empty-state";
import { Toaster } from "./kit/toaster";
import { AgentGlow } from "./agent-glow";
import { toasts } from "./kit/toasts";
import { parsePlace } from "./places";
import { notAvailable, onServicesChange, service, type ShellServices } from "./services";
import { addressToTab, followActiveTab, samePath } from "./tab-sync";
import { activeTab, tabPath, tabStore } from "./tabs";
import { TopBar } from "./top-bar";
import { MenuBar } from "./menus/menu-bar";
import { SettingsDialog } from "./settings/dialog";

function showsTopBar(pathname: string): boolean {
  return !pathname.startsWith("/oauth/") && !pathname.startsWith("/connect/") && pathname !== "/reset-password";
}

function RootLayout() {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  return (
    <div className="flex h-full flex-col">
      {!hostPresent && showsTopBar(pathname) ? <MenuBar /> : null}
      {showsTopBar(pathname) ? <TopBar /> : null}
      <main aria-label="Designs" className="flex min-h-0 flex-1 flex-col">
        <Outlet />
      </main>
      <LazyDialogs />
      {hostPresent ? null : <SettingsDialog />}
      <JobsPanel />
      <Toaster />
      <AgentGlow />
    </div>
  );
}

function NotFound() {
  return <EmptyState icon={FileSearch} title="Nothing here" text="This address is not a page in Plovik." />;
}

/** The routers whose tabs have been shown: the first time is the window's start. */
const tabsShown = new WeakSet<object>();

/** Shows the active tab and keeps it and the address in step. */
function TabsLayout() {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const navigate = useNavigate();
  const router = useRouter();
  const tab = useStore(tabStore, (s) => activeTab(s));
  useEffect(() => {
    const first = !tabsShown.has(router);
    tabsShown.add(router);
    // The window starts at the home address; a tab that code opened before the tabs were first
    // shown (a file the app was started with) is where the user is, so the address follows it.
    // Later, as after a page outside the tabs, going to that address is going Home.
    if (first && pathname === "/" && activeTab().kind !== "home") void router.navigate({ to: tabPath(activeTab()), replace: true });
    else addressToTab(pathname);
  }, [pathname, router]);
  useEffect(
    () =>
      followActiveTab((path) => {
        if (!samePath(router.state.location.pathname, path)) void navigate({ to: path });
      }),
    [navigate, router],
  );
  if (tab.kind === "home") {
    const Home = service("HomeScreen");
    return Home ? <Home /> : null;
  }
  const Design = service("DesignView");
  return Design ? <Design tabId={tab.id} /> : null;
}

function fragmentSource(): string | null {
  const hash = window.location.hash.replace(/^#/, "");
  if (!hash) return null;
  return new URLSearchParams(hash).get("src");
}

function OpenPage() {
  const search = useSearch({ strict: false }) as { src?: unknown };
  const navigate = useNavigate();
  const source = typeof search.src === "string" && search.src !== "" ? search.src : fragmentSource();
  const started = useRef<string | null>(null);
  useEffect(() => {
    if (!source || started.current === source) return;
    started.current = source;
    const open = service("openDesignFromUrl");
    if (!open) return notAvailable("Opening a design from a link");
    Promise.resolve(open(source))
      .then(() => navigate({ to: tabPath(activeTab()), replace: true }))
      .catch((error) => toasts.error("Could not open the design", error));
  }, [source, navigate]);
  const run = (key: "pickAndOpenDesign" | "pickAndImportDesign", failure: string) => () => {
    const action = service(key);
    if (!action) return notAvailable("Opening files");
    action().catch((error) => toasts.error(failure, error));
  };
  return (
    <EmptyState title="Open a design" text="Open a Plovik .html design, or a .fig, .pen, SVG or image file as a new design.">
      <Button onClick={run("pickAndOpenDesign", "Could not open the design")}>Choose a file…</Button>
      <Button variant="outline" onClick={run("pickAndImportDesign", "Could not open the file as a design")}>
        Open .fig, .pen or image…
      </Button>
    </EmptyState>
  );
}

function GoPage() {
  const { _splat } = useParams({ strict: false }) as { _splat?: string };
  const navigate = useNavigate();
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const place = parsePlace(_splat ?? "");
    if (!place) {
      void navigate({ to: "/", replace: true });
      toasts.error("This link does not open a place in Plovik");
    } else if (place.kind === "design") {
      void navigate({ to: "/f/$fileId", params: { fileId: place.fileId }, replace: true });
    } else if (place.id === "open" && !hostPresent) {
      void navigate({ to: "/open", replace: true });
    } else {
      const open = service("openPlace");
      Promise.resolve(open ? open(place) : notAvailable("This place"))
        .catch((error) => toasts.error("Could not open the place", error))
        .finally(() => navigate({ to: tabPath(activeTab()), replace: true }));
    }
  }, [_splat, navigate]);
  return null;
}

const Nothing = () => null;

type RouteLoader = "loadOAuthRoute" | "loadConnectCLIRoute" | "loadResetPasswordRoute";
const loadedRoutes = new Map<ShellServices[RouteLoader], LazyExoticComponent<ComponentType>>();

/** A page whose code comes with its own subsystem; an address without it is not a page here. */
function onDemand(key: RouteLoader) {
  return function OnDemandRoute() {
    const loader = useSyncExternalStore(onServicesChange, () => service(key));
    if (!loader) return <NotFound />;
    let Page = loadedRoutes.get(loader);
    if (!Page) {
      Page = lazy(loader);
      loadedRoutes.set(loader, Page);
    }
    return (
      <Suspense fallback={null}>
        <Page />
      </Suspense>
    );
  };
}

export function buildRouteTree() {
  const root = createRootRoute({ component: RootLayout, notFoundComponent: NotFound });
  const tabs = createRoute({ getParentRoute: () => root, id: "tabs", component: TabsLayout });
  const home = createRoute({ getParentRoute: () => tabs, path: "/", component: Nothing });
  const design = createRoute({ getParentRoute: () => tabs, path: "/design", component: Nothing });
  const cloud = createRoute({ getParentRoute: () => tabs, path: "/f/$fileId", component: Nothing });
  const logos = createRoute({ getParentRoute: () => tabs, path: "/logos", component: Nothing });
  const cli = createRoute({ getParentRoute: () => tabs, path: "/cli", component: Nothing });
  const open = createRoute({
    getParentRoute: () => root,
    path: "/open",
    component: OpenPage,
    validateSearch: (search: Record<string, unknown>): { src?: string } => (typeof search.src === "string" ? { src: search.src } : {}),
  });
  const go = createRoute({ getParentRoute: () => root, path: "/go/$", component: GoPage });
  const oauth = createRoute({ getParentRoute: () => root, path: "/oauth/authorize", component: onDemand("loadOAuthRoute") });
  const connect = createRoute({ getParentRoute: () => root, path: "/connect/cli", component: onDemand("loadConnectCLIRoute") });
  const reset = createRoute({ getParentRoute: () => root, path: "/reset-password", component: onDemand("loadResetPasswordRoute") });
  return root.addChildren([tabs.addChildren([home, design, cloud, logos, cli]), open, go, oauth, connect, reset]);
}

export function createAppRouter(history?: RouterHistory) {
  return createRouter({
    routeTree: buildRouteTree(),
    history,
    defaultPreload: "intent",
    scrollRestoration: false,
    defaultNotFoundComponent: NotFound,
  });
}

export type AppRouter = ReturnType<typeof createAppRouter>;
