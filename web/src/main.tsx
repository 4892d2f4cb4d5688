import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { startPage } from "./startup";
import "./styles.css";

document.title = "Proselane";

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");

createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

startPage();
