/** The product emblem: pen and open book in the muted ink, nodes and quill in the caller's colour. */
export function BrandIcon2({ size = 24, className }: { size?: number; className?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 400 389" className={className} aria-hidden="true">
      <path
        fillRule="evenodd"
        fill="var(--color-text-muted)"
        d="M40 110 C110 80 170 90 200 130 C230 90 290 80 360 110 L360 330 C290 300 230 310 200 345 C170 310 110 300 40 330 Z M62 128 L62 298 C115 280 160 286 188 312 L188 145 C160 112 115 106 62 128 Z M212 145 L212 312 C240 286 285 280 338 298 L338 128 C285 106 240 112 212 145 Z M292 20 L318 8 L236 196 L224 202 L226 188 Z"
      />
      <path
        fillRule="evenodd"
        fill="currentColor"
        d="M100 170 a14 14 0 1 0 0.1 0 Z M150 215 a14 14 0 1 0 0.1 0 Z M105 250 a12 12 0 1 0 0.1 0 Z M97 180 L147 222 L150 232 L103 250 L100 240 L140 226 L92 186 Z M258 200 a14 14 0 1 0 0.1 0 Z M300 165 a12 12 0 1 0 0.1 0 Z M300 250 a12 12 0 1 0 0.1 0 Z M255 206 L297 172 L304 180 L262 214 Z M262 216 L298 246 L292 255 L256 225 Z M220 214 L236 196 L232 222 Z"
      />
    </svg>
  );
}
