// Figures for bench/bridge_roundtrip: command round trips through the bridge in the real window,
// with plain requests to the app's own scheme as the peer.
import { makeHome, plovikFromArgs, startHost } from "./harness.mjs";

const plovik = plovikFromArgs();
const home = makeHome();
let session;
try {
  session = await startHost({ plovik, home });
  await session.request("POST", "/timeouts", { script: 180000 });
  const got = await session.run(`const i = window.__PLOVIK_INTERNALS__;
    // The page's clock is coarse, so each figure is the mean of a batch of sequential calls;
    // the median and the 95th percentile are taken over the batches.
    const timed = async (one, batches = 40, size = 10) => {
      for (let n = 0; n < size; n++) await one();  // warm up
      const times = [];
      for (let b = 0; b < batches; b++) {
        const t = performance.now();
        for (let n = 0; n < size; n++) await one();
        times.push((performance.now() - t) / size);
      }
      times.sort((a, b) => a - b);
      return { median: times[batches >> 1], p95: times[Math.floor(batches * 0.95)] };
    };
    const invoke = await timed(() => i.invoke("test_echo", { value: { text: "frame", n: 1 } }));
    const plain = await timed(() => fetch("plovik-app://localhost/favicon-probe.txt").then((r) => r.text()));
    const bytes = await timed(() => i.invoke("test_bytes", { length: 1 << 20 }), 5, 4);
    const t = performance.now();
    await Promise.all(Array.from({ length: 200 }, () => i.invoke("test_slow", { ms: 1 })));
    const concurrent = performance.now() - t;
    return { invoke, plain, bytes, concurrent };`);
  if (!got.value) throw new Error(JSON.stringify(got));
  const { invoke, plain, bytes, concurrent } = got.value;
  const figures = {
    invoke_median_ms: +invoke.median.toFixed(3),
    invoke_p95_ms: +invoke.p95.toFixed(3),
    plain_request_median_ms: +plain.median.toFixed(3),
    invoke_to_plain_ratio: +(invoke.median / plain.median).toFixed(2),
    bytes_1mib_median_ms: +bytes.median.toFixed(3),
    async_200_concurrent_ms: +concurrent.toFixed(1),
  };
  console.log(`command round trip: median ${figures.invoke_median_ms} ms, p95 ${figures.invoke_p95_ms} ms`);
  console.log(`plain request to the app scheme: median ${figures.plain_request_median_ms} ms (ratio ${figures.invoke_to_plain_ratio})`);
  console.log(`1 MiB bytes reply: median ${figures.bytes_1mib_median_ms} ms; 200 async commands at once: ${figures.async_200_concurrent_ms} ms`);
  console.log(JSON.stringify({
    bench: "bridge_roundtrip",
    figures,
    goal: "a command round trip through the bridge costs at most twice a plain request to the app's own scheme",
  }));
} finally {
  if (session) await session.stop();
  home.remove();
}
