import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";

function App() {
  return <main className="p-6 font-sans">Plovik</main>;
}

const el = document.getElementById("app");
if (!el) throw new Error("index.html has no #app element");
createRoot(el).render(<StrictMode><App /></StrictMode>);
