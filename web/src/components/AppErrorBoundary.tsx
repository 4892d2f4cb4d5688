import { Component, type ErrorInfo, type ReactNode } from "react";
import { captureError } from "../services/telemetry";
import { errorMessage } from "../platform/errors";

interface State {
  error: unknown;
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error("unknown render error") };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("[ErrorBoundary] Caught render error:", error, info.componentStack);
    captureError(error, { feature: "errorBoundary" });
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const message = errorMessage(error);
    const stack = error instanceof Error ? error.stack : undefined;
    return (
      <div className="error-screen" role="alert">
        <h1>Something went wrong</h1>
        <pre className="error-message">{message}</pre>
        {stack && <pre className="error-stack">{stack}</pre>}
        <button type="button" onClick={() => this.setState({ error: null })}>
          Try to recover
        </button>
      </div>
    );
  }
}
